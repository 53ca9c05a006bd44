#include "debug/report_stream.h"

#include <utility>

#include "api/recovery.h"

namespace mendrix {
namespace {

const char* CFileMode(ReportStream::Mode mode) {
  switch (mode) {
    case ReportStream::Mode::kRead: return "r";
    case ReportStream::Mode::kWrite: return "w";
    case ReportStream::Mode::kAppend: break;
  }
  return "a";
}

}  // namespace

ReportStream::ReportStream() { MX_SESSION_ask_file_callbacks(&callbacks_); }

ReportStream::~ReportStream() {
  if (IsOpen()) CleanUp([this] { Close(MX_FILE_CLOSE_discard); });
  // Left open if the application registered a close callback but no open callback.
  if (file_) std::fclose(file_);
}

bool ReportStream::Open(MX_FILE_KIND_t kind, MX_FILE_FORMAT_t format, const std::string& name,
                        Mode mode) {
  if (IsOpen()) return false;
  kind_ = kind;
  const int length = static_cast<int>(name.size());
  const int skipHeader = 1, headerLength = 0;
  int id = kNoStreamId;
  int failure = 0;
  if (mode == Mode::kRead && callbacks_.open_for_read) {
    callbacks_.open_for_read(&kind_, &format, name.c_str(), &length, &skipHeader, &id, &failure);
  } else if (mode != Mode::kRead && callbacks_.open_for_write) {
    callbacks_.open_for_write(&kind_, &format, name.c_str(), &length, "", &headerLength, &id,
                              &failure);
  } else {
    file_ = std::fopen(name.c_str(), CFileMode(mode));
    return file_ != nullptr;
  }
  if (failure == 0) streamId_ = id;
  return failure == 0;
}

bool ReportStream::Write(std::string_view bytes) {
  if (bytes.empty()) return true;
  if (!callbacks_.write) return file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) > 0;
  if (streamId_ == kNoStreamId) return false;
  const int count = static_cast<int>(bytes.size());
  int failure = 0;
  callbacks_.write(&kind_, &streamId_, &count, bytes.data(), &failure);
  return failure == 0;
}

bool ReportStream::Flush() { return callbacks_.write || (file_ && std::fflush(file_) == 0); }

bool ReportStream::Close(MX_FILE_CLOSE_t action) {
  if (!callbacks_.close) return file_ && std::fclose(std::exchange(file_, nullptr)) == 0;
  int failure = 0;
  callbacks_.close(&kind_, &streamId_, &action, &failure);
  if (failure == 0) streamId_ = kNoStreamId;
  return failure == 0;
}

}  // namespace mendrix
