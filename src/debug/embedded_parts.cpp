// Mentions of parts in the debug report, and the block that carries a part's data.

#include <algorithm>
#include <map>
#include <vector>

#include <vormel/errors.h>
#include <vormel/memory.h>
#include <vormel/transmit.h>

#include "debug/report_state.h"
#include "debug/serial_object.h"
#include "debug/xml_writer.h"
#include "kernel/kernel_result.h"

namespace mendrix {
namespace {

using Content = ReportXmlWriter::Content;

constexpr std::string_view kPrefix = "nov";

// The count of characters per base64 line starts afresh with each chunk.
constexpr std::size_t kChunkBytes = 720;

// Numbers parts from 1 in the order this thread first mentions them. The entries last until
// ResetPartNumbering, so a part keeps one number throughout.
thread_local std::map<MX_PART_t, int> partNumbers;

// Holds the transmitted form of one part. FirstBlock points into this object, so the chain may be
// walked only while the object lives.
class TransmittedPart {
 public:
  TransmittedPart(MX_PART_t part, bool binary) {
    const MX_PART_transmit_o_t options{
        .o_t_version = 4,
        .format = binary ? MX_TRANSMIT_format_binary : MX_TRANSMIT_format_text,
        .with_user_fields = true,
        .with_nominal_curves = true,
        .meshes = MX_TRANSMIT_meshes_embedded};
    // Success alone isn't enough: a first block without bytes also counts as no data, and
    // FirstBlock then gives null.
    hasData_ = MX_PART_transmit_b(1, &part, &options, &first_) == MX_ERROR_none && first_.bytes;
  }

  const MX_MEMORY_block_t* FirstBlock() const { return hasData_ ? &first_ : nullptr; }

 private:
  KernelResult<MX_MEMORY_block_t, MX_MEMORY_block_f> first_;
  bool hasData_ = false;
};

// Leaves the start tag open so that the caller can add further attributes before EndStartTag.
bool OpenNumbered(ReportXmlWriter& writer, std::string_view element, std::string_view id,
                  int number) {
  return writer.OpenPrefixedElement(kPrefix, element) &&
         writer.WriteStringIntAttribute("id", id, number);
}

bool WriteEncoding(ReportXmlWriter& writer, int number) {
  return OpenNumbered(writer, "UserData", "UD", number) && writer.EndStartTag() &&
         writer.OpenPrefixedElement(kPrefix, "UserValue") &&
         writer.WriteStringAttribute("title", "encoding") &&
         writer.WriteStringAttribute("value", "base64") && writer.EndStartTag(Content::kEmpty) &&
         writer.CloseElement(kPrefix, "UserData");
}

bool WriteData(ReportXmlWriter& writer, MX_PART_t part) {
  if (!writer.OpenPrefixedElementAndEndTag(kPrefix, "QVData")) return false;
  // A part that cannot be transmitted leaves the element empty, and the report well-formed.
  writer.WritePartData(part, IsBinaryPartsOutput());
  return writer.CloseElement(kPrefix, "QVData", Content::kFollows,
                             ReportXmlWriter::EndTagPlace::kSameLine);
}

}  // namespace

// Answers whether there was data to write. The null part is turned away before any transmission is
// tried.
bool ReportXmlWriter::WritePartData(MX_PART_t part, bool binary) {
  if (part == MX_ENTITY_null) return false;
  const TransmittedPart transmitted(part, binary);
  std::vector<unsigned char> chunk;
  for (const MX_MEMORY_block_t* block = transmitted.FirstBlock(); block; block = block->next) {
    // Bytes are gathered across block borders, so the line layout doesn't depend on how the data
    // was split. Blocks of 500 and 1000 bytes go out as chunks of 720, 720 and 60.
    for (const char byte : std::string_view(block->bytes, block->n_bytes)) {
      chunk.push_back(byte);
      // 720 is a multiple of 3, so a full chunk encodes to 960 base64 characters without padding,
      // and padding can occur only at the very end.
      if (chunk.size() < kChunkBytes) continue;
      WriteBase64(chunk);
      chunk.clear();
    }
  }
  // Writes the remainder, which is empty when the total is a multiple of 720 or there was no data.
  WriteBase64(chunk);
  return transmitted.FirstBlock() != nullptr;
}

bool serial_qv_part::Write(ReportXmlWriter& writer) const {
  if (part_ == MX_ENTITY_null) {
    return writer.WriteFileElement(0, 0, className_, orphan_, Content::kEmpty);
  }
  // The size is read before the insertion, so the first part gets 1. A part already in the map
  // keeps its number, and the new one is discarded.
  const auto [entry, isFirstMention] =
      partNumbers.try_emplace(part_, static_cast<int>(partNumbers.size()) + 1);
  // Only the mention that registers a part can embed it, so its data appears at most once per
  // numbering. Other mentions write an empty element with the same number.
  if (isFirstMention && embed_ == Embed::kYes) return WriteEmbedded(writer, entry->second);
  return writer.WriteFileElement(entry->second, nodeId_, className_, orphan_, Content::kEmpty);
}

// The elements are closed in the reverse of the order in which they were opened, and the chain
// stops at the first write that fails. A new element needs its close at the matching place.
bool serial_qv_part::WriteEmbedded(ReportXmlWriter& writer, int number) const {
  return writer.WriteFileElement(number, nodeId_, className_, orphan_, Content::kFollows) &&
         writer.WriteNovxmlHeader() && OpenNumbered(writer, "Representation", "Rep", number) &&
         writer.WriteStringIntAttribute("name", "Debug", number) &&
         writer.WriteStringAttribute("format", "QV") && writer.EndStartTag() &&
         OpenNumbered(writer, "QVRep", "QV", number) && writer.EndStartTag() &&
         WriteEncoding(writer, number) && WriteData(writer, part_) &&
         writer.CloseElement(kPrefix, "QVRep") && writer.CloseElement(kPrefix, "Representation") &&
         writer.CloseElement(kPrefix, "NOVXML") && writer.CloseElement({}, "File");
}

// Affects the calling thread's numbers only.
void ResetPartNumbering() { partNumbers.clear(); }

}  // namespace mendrix
