// Writes the debug report's XML piece by piece, so that a crash leaves all that went before it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include <vormel/types.h>

namespace mendrix {

class ReportStream;

// Each operation answers whether all its writes succeeded and stops at the first that fails.
// Nothing is escaped; text from outside the library goes through EscapeXmlText first.
class ReportXmlWriter {
 public:
  using Text = std::string_view;
  enum class Content { kEmpty, kFollows };
  enum class EndTagPlace { kSameLine, kNewLine };

  explicit ReportXmlWriter(ReportStream& stream) : stream_(stream) {}

  // Start tags: open, write the attributes, end.
  bool OpenElement(Text name) { return OpenPrefixedElement({}, name); }
  bool OpenPrefixedElement(Text prefix, Text name);
  bool EndStartTag(Content content = Content::kFollows);
  bool OpenElementAndEndTag(Text name, Content content = Content::kFollows);
  bool OpenPrefixedElementAndEndTag(Text prefix, Text name, Content content = Content::kFollows);

  // Writes nothing for an element that was written empty.
  bool CloseElement(Text prefix, Text name, Content content = Content::kFollows,
                    EndTagPlace place = EndTagPlace::kNewLine);

  bool WriteStringAttribute(Text name, Text text) { return WriteTwoPartAttribute(name, text, {}); }
  bool WriteTwoPartAttribute(Text name, Text first, Text second);
  bool WriteStringIntAttribute(Text name, Text text, int number);
  bool WriteIntAttribute(Text name, int number) {
    return WriteStringIntAttribute(name, {}, number);
  }
  bool WriteBoolAttribute(Text name, bool flag) { return WriteIntAttribute(name, flag ? 1 : 0); }

  bool WriteChar(char character);  // NUL writes nothing
  bool WriteBoolText(bool flag) { return Write(flag ? "T" : "F"); }
  bool WriteIntText(int number) { return Write(std::to_string(number)); }
  bool WriteSizeText(std::size_t size) { return Write(std::to_string(size)); }
  bool WriteDoubleText(double number);

  // Lines of 72 characters, counted from the start of this call.
  bool WriteBase64(std::span<const unsigned char> bytes);

  // The fixed elements of the report.
  bool WriteRootStart();
  bool WriteRootEnd();
  bool WriteDescription() { return OpenElementAndEndTag("Description", Content::kEmpty); }
  bool WriteNovxmlHeader();
  bool WriteFileElement(int partNumber, int nodeId, Text className, bool orphan, Content content);

  // The part's transmitted form in base64. False, with nothing written, when the kernel gives none.
  bool WritePartData(MX_PART_t part, bool binary);

 private:
  bool Write(Text text);
  bool WriteIndent();
  bool WritePrefix(Text prefix) { return prefix.empty() || (Write(prefix) && Write(":")); }
  bool BeginAttribute(Text name);
  bool EndAttribute();

  ReportStream& stream_;
  std::size_t indent_ = 0;
};

std::string EscapeXmlText(std::string_view text);

}  // namespace mendrix
