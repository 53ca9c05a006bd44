/*
 * Builds the report's XML out of small writes to one ReportStream. An element is opened, given its
 * attributes, ended with EndStartTag and later closed with CloseElement, and the caller must keep
 * to that order and pair the calls. The only state kept between calls is the indentation, which
 * EndStartTag raises and CloseElement lowers. Tags and attributes are flushed as they are
 * completed, while text content waits for the next flush.
 */
#include "debug/xml_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>

#include "debug/report_stream.h"

namespace mendrix {
namespace {

constexpr std::size_t kIndentStep = 2;
// Reached at 16 levels of two blanks; deeper elements are not indented further.
constexpr std::size_t kMaxIndent = 32;
constexpr std::size_t kBase64LineLength = 72;
constexpr int kSignificantDigits = 16;

constexpr std::string_view kRootElement = "MendrixFaultReport";
constexpr std::string_view kReportNamespace = "http://mendrix.invalid/kwmendrix/fault_parser";
constexpr std::string_view kNovxmlNamespace = "http://mendrix.invalid/schemas/novxml";
constexpr std::string_view kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// Four characters for one to three bytes.
void AppendBase64Group(std::span<const unsigned char> group, std::string& text) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::uint32_t bits = 0;
  // Missing bytes count as zero. The two bytes 4D 61 give 4D6100, whose six-bit groups are 19, 22,
  // 4 and 0.
  for (std::size_t i = 0; i < 3; ++i) bits = bits << 8 | (i < group.size() ? group[i] : 0);
  for (std::size_t i = 0; i < 4; ++i) {
    // A group of n bytes yields n + 1 characters and is filled up with '='. The example above thus
    // becomes "TWE=", its last zero group being padding and not an 'A'.
    text += i <= group.size() ? kAlphabet[bits >> (18 - 6 * i) & 0x3F] : '=';
  }
}

std::string FormatTime(const std::tm& time, const char* format) {
  char text[30];
  // strftime returns the length without the terminator, or 0 if the text does not fit, which would
  // give an empty string.
  return {text, std::strftime(text, sizeof text, format, &time)};
}

}  // namespace

bool ReportXmlWriter::Write(Text text) { return stream_.Write(text); }

bool ReportXmlWriter::WriteIndent() { return Write(std::string(indent_, ' ')); }

bool ReportXmlWriter::OpenPrefixedElement(Text prefix, Text name) {
  return Write("\n") && WriteIndent() && Write("<") && WritePrefix(prefix) && Write(name);
}

bool ReportXmlWriter::EndStartTag(Content content) {
  // An empty element leaves the indentation alone, so its CloseElement must also be told kEmpty,
  // or an end tag without a start would follow.
  if (content == Content::kEmpty) return Write("/>") && stream_.Flush();
  indent_ = std::min(indent_ + kIndentStep, kMaxIndent);
  return Write(">") && stream_.Flush();
}

bool ReportXmlWriter::OpenElementAndEndTag(Text name, Content content) {
  return OpenElement(name) && EndStartTag(content);
}

bool ReportXmlWriter::OpenPrefixedElementAndEndTag(Text prefix, Text name, Content content) {
  return OpenPrefixedElement(prefix, name) && EndStartTag(content);
}

bool ReportXmlWriter::CloseElement(Text prefix, Text name, Content content, EndTagPlace place) {
  if (content == Content::kEmpty) return true;
  // Lowered before the end tag is written, so that the tag lines up with its start tag. The
  // minimum keeps the unsigned value from wrapping below zero.
  indent_ -= std::min(indent_, kIndentStep);
  if (place == EndTagPlace::kNewLine && !(Write("\n") && WriteIndent())) return false;
  return Write("</") && WritePrefix(prefix) && Write(name) && Write(">") && stream_.Flush();
}

bool ReportXmlWriter::BeginAttribute(Text name) {
  return name.empty() || (Write(" ") && Write(name) && Write("=\""));
}

bool ReportXmlWriter::EndAttribute() { return Write("\"") && stream_.Flush(); }

bool ReportXmlWriter::WriteTwoPartAttribute(Text name, Text first, Text second) {
  // The parts are joined without a separator; a blank between them has to be part of one of them.
  return BeginAttribute(name) && Write(first) && Write(second) && EndAttribute();
}

bool ReportXmlWriter::WriteStringIntAttribute(Text name, Text text, int number) {
  return WriteTwoPartAttribute(name, text, std::to_string(number));
}

bool ReportXmlWriter::WriteChar(char character) {
  // XML allows no NUL character, so one is skipped and counts as success.
  return character == '\0' || Write({&character, 1});
}

// "%.16g", whatever decimal separator the application's locale has.
bool ReportXmlWriter::WriteDoubleText(double number) {
  // The longest result has 23 characters: sign, 16 digits, point and an exponent such as e-308.
  // The conversion therefore cannot run out of room, and its error code is not needed.
  char text[30];
  const auto written =
      std::to_chars(text, std::end(text), number, std::chars_format::general, kSignificantDigits);
  return Write({text, written.ptr});
}

bool ReportXmlWriter::WriteBase64(std::span<const unsigned char> bytes) {
  // 72 characters are 18 groups of four, which hold 54 bytes.
  constexpr std::size_t kBytesPerLine = kBase64LineLength / 4 * 3;
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    // 54 is a multiple of 3, so a break falls between groups. For 108 bytes there is one break, at
    // 54, and none at the end.
    if (at > 0 && at % kBytesPerLine == 0) text += '\n';
    AppendBase64Group(bytes.subspan(at, std::min<std::size_t>(3, bytes.size() - at)), text);
  }
  return Write(text);
}

bool ReportXmlWriter::WriteRootStart() {
  return OpenElement(kRootElement) && WriteStringAttribute("version", "1.0") &&
         WriteStringAttribute("xmlns", kReportNamespace) &&
         WriteStringAttribute("xmlns:nov", kNovxmlNamespace) &&
         WriteStringAttribute("xmlns:xsi", kSchemaInstanceNamespace) &&
         WriteTwoPartAttribute("xsi:schemaLocation", kReportNamespace, " Sample_Schema.xsd") &&
         EndStartTag();
}

bool ReportXmlWriter::WriteRootEnd() { return CloseElement({}, kRootElement); }

bool ReportXmlWriter::WriteNovxmlHeader() {
  // The clock is read once, so the time and the date attribute belong to the same moment, in UTC.
  // The element is left open for the caller to close.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return OpenPrefixedElement("nov", "NOVXML") &&
         WriteStringAttribute("author", "MND Debug Report") &&
         WriteStringAttribute("time", FormatTime(utc, "%H:%M:%S")) &&
         WriteStringAttribute("date", FormatTime(utc, "%Y-%m-%d")) &&
         WriteStringAttribute("schemaVersion", "5") && EndStartTag();
}

bool ReportXmlWriter::WriteFileElement(int partNumber, int nodeId, Text className, bool orphan,
                                       Content content) {
  // Part numbers start at 1, so 3 gives "Rep3", and 0 gives an empty reference.
  const std::string reference = partNumber > 0 ? "Rep" + std::to_string(partNumber) : "";
  return OpenElement("File") && WriteStringAttribute("partRef", reference) &&
         WriteIntAttribute("nodeId", nodeId) && WriteStringAttribute("class", className) &&
         WriteBoolAttribute("orphanGeom", orphan) && EndStartTag(content);
}

std::string EscapeXmlText(std::string_view text) {
  std::string escaped;
  // One pass over the input, so the ampersands of the added entities are not escaped again. A
  // second call on the same text would do that: "<" would end as "&amp;lt;".
  for (const char character : text) {
    switch (character) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += character;
    }
  }
  return escaped;
}

}  // namespace mendrix
