// The file of a debug report.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include <vormel/session.h>

namespace mendrix {

// Each operation goes through the application's callback for it where one is registered with the
// kernel, and through C file output otherwise. Each answers whether it succeeded.
class ReportStream {
 public:
  enum class Mode { kRead, kWrite, kAppend };

  ReportStream();
  ReportStream(const ReportStream&) = delete;
  ReportStream& operator=(const ReportStream&) = delete;

  // A file that is still open is closed as abandoned.
  ~ReportStream();

  // Refused while a file is open.
  bool Open(MX_FILE_KIND_t kind, MX_FILE_FORMAT_t format, const std::string& name, Mode mode);
  bool Write(std::string_view bytes);
  bool Flush();
  bool Close(MX_FILE_CLOSE_t action);

 private:
  static constexpr int kNoStreamId = -987123654;

  bool IsOpen() const { return file_ || streamId_ != kNoStreamId; }

  MX_SESSION_file_callbacks_t callbacks_{};
  MX_FILE_KIND_t kind_ = 0;
  std::FILE* file_ = nullptr;
  int streamId_ = kNoStreamId;  // the application's name for a file that it opened
};

}  // namespace mendrix
