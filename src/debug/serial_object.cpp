/*
 * Turns the argument tree of a report into nested Argument elements, and supplies the factories
 * that build its nodes. The factories hand out owning pointers, AppendArguments moves them into a
 * parent's list, and writing the parent then writes its children in list order to the same
 * ReportXmlWriter. Failure travels back up as a false result. It stops plain values, but parts are
 * still visited, because each mention of a part can claim the next part number.
 */
#include "debug/serial_object.h"

#include <string_view>

#include "debug/xml_writer.h"

namespace mendrix {
namespace {

constexpr std::string_view kElement = "Argument";

// Leaves the element open, so each successful call must be matched by CloseArgument, which also
// takes back the indentation.
bool OpenArgument(ReportXmlWriter& writer, std::string_view type, std::string_view name) {
  return writer.OpenElement(kElement) && writer.WriteStringAttribute("type", type) &&
         writer.WriteStringAttribute("name", name) && writer.EndStartTag();
}

bool CloseArgument(ReportXmlWriter& writer) { return writer.CloseElement({}, kElement); }

bool WriteValue(ReportXmlWriter& writer, int value) { return writer.WriteIntText(value); }
bool WriteValue(ReportXmlWriter& writer, double value) { return writer.WriteDoubleText(value); }
bool WriteValue(ReportXmlWriter& writer, MX_LOGICAL_t value) { return writer.WriteBoolText(value); }
bool WriteValue(ReportXmlWriter& writer, std::size_t value) { return writer.WriteSizeText(value); }

template <class T>
bool WriteElement(ReportXmlWriter& writer, bool ok, std::string_view type, std::string_view name,
                  const T& value) {
  // Overload resolution on T picks the text form. With `ok` false nothing is written, so a run of
  // values ends at its first failure.
  return ok && OpenArgument(writer, type, name) && WriteValue(writer, value) &&
         CloseArgument(writer);
}

// A part is written even after a failure, so that the numbering of later parts does not shift.
bool WriteElement(ReportXmlWriter& writer, bool ok, std::string_view type, std::string_view name,
                  const serial_qv_part& part) {
  // The start tag has to precede the part's own element. In the return, part.Write stands first
  // because && would otherwise skip it once opening had failed.
  const bool opened = ok && OpenArgument(writer, type, name);
  return part.Write(writer) && opened && CloseArgument(writer);
}

template <class T>
Argument Scalar(std::string type, std::string name, T value) {
  return std::make_unique<serial_linear_arg<T>>(std::move(type), std::move(name),
                                                std::vector<T>{value});
}

}  // namespace

void AppendArguments(Arguments& list, Argument argument) {
  // Dropping null here lets a caller pass nullptr for "no argument" and get an empty list.
  if (argument) list.push_back(std::move(argument));
}

void AppendArguments(Arguments& list, Arguments arguments) {
  for (Argument& argument : arguments) AppendArguments(list, std::move(argument));
}

bool serial_arg::Write(ReportXmlWriter& writer) const {
  const bool opened = OpenArgument(writer, type_, name_);
  bool childrenWritten = true;
  // &= does not short-circuit, so the children after a failed one still run and their parts keep
  // their numbers.
  for (const Argument& child : children_) childrenWritten &= child->Write(writer);
  return opened && CloseArgument(writer) && childrenWritten;
}

serial_options::serial_options(int layoutVersion, std::string type, std::string name,
                               Arguments fields)
    : serial_arg(std::move(type), std::move(name),
                 ArgumentList(ValueArgument("o_t_version", layoutVersion), std::move(fields))) {}

template <class T>
bool serial_linear_arg<T>::Write(ReportXmlWriter& writer) const {
  // For type "double", name "x" and values 1.5 and 2, kCountedArray writes an int element "n_x"
  // holding 2, then a "double[]" element "x" around two double elements. kScalars writes just
  // those two, and nothing at all for no values.
  const bool wrapped = form_ != ArgumentForm::kScalars;
  bool ok = true;
  if (form_ == ArgumentForm::kCountedArray) {
    ok = WriteElement(writer, ok, "int", "n_" + name_, values_.size());
  }
  if (wrapped) ok = ok && OpenArgument(writer, type_ + "[]", name_);
  // The loop goes on after a failure for the sake of the serial_qv_part overload of WriteElement.
  for (const T& value : values_) ok = WriteElement(writer, ok, type_, name_, value);
  return ok && (!wrapped || CloseArgument(writer));
}

template <>
bool serial_linear_arg<char>::Write(ReportXmlWriter& writer) const {
  bool ok = OpenArgument(writer, type_, name_);
  for (const char character : values_) ok = ok && writer.WriteChar(character);
  return ok && CloseArgument(writer);
}

// The template's Write is defined in this source file, so types constructed elsewhere need
// instantiating here. Scalar already does so for MX_LOGICAL_t and std::size_t.
template class serial_linear_arg<int>;
template class serial_linear_arg<double>;
template class serial_linear_arg<serial_qv_part>;

Argument ValueArgument(std::string name, int value) {
  return Scalar("int", std::move(name), value);
}

Argument ValueArgument(std::string name, double value) {
  return Scalar("double", std::move(name), value);
}

Argument ValueArgument(std::string name, MX_LOGICAL_t value) {
  return Scalar("LOGICAL", std::move(name), value);
}

Argument ValueArgument(std::string name, std::size_t value) {
  return Scalar("int", std::move(name), value);
}

Argument TokenArgument(std::string type, std::string name, int token) {
  return Scalar(std::move(type), std::move(name), token);
}

// The characters reach the writer unescaped, so outside text must have passed through
// EscapeXmlText before.
Argument TextArgument(std::string name, const std::string& text) {
  return std::make_unique<serial_linear_arg<char>>("string", std::move(name),
                                                   std::vector<char>(text.begin(), text.end()));
}

Argument CompoundArgument(std::string type, std::string name, Arguments children) {
  return std::make_unique<serial_arg>(std::move(type), std::move(name), std::move(children));
}

}  // namespace mendrix
