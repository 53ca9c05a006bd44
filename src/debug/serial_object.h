// What the debug report says about a call is built as a tree of these objects, then written.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

class ReportXmlWriter;

class serial_object {
 public:
  virtual ~serial_object() = default;

  // Answers whether every write succeeded. A failure abandons the rest of the element.
  virtual bool Write(ReportXmlWriter& writer) const = 0;
};

using Argument = std::unique_ptr<serial_object>;
using Arguments = std::vector<Argument>;

// Gathers arguments and lists of arguments into one list; a null argument is left out.
void AppendArguments(Arguments& list, Argument argument);
void AppendArguments(Arguments& list, Arguments arguments);

template <class... Items>
Arguments ArgumentList(Items... items) {
  Arguments list;
  (AppendArguments(list, std::move(items)), ...);
  return list;
}

// An Argument element that holds further arguments.
class serial_arg : public serial_object {
 public:
  serial_arg(std::string type, std::string name, Arguments children = {})
      : type_(std::move(type)), name_(std::move(name)), children_(std::move(children)) {}

  bool Write(ReportXmlWriter& writer) const override;

 protected:
  std::string type_;
  std::string name_;

 private:
  Arguments children_;
};

// An options structure: its layout version, then its fields.
class serial_options : public serial_arg {
 public:
  serial_options(int layoutVersion, std::string type, std::string name, Arguments fields);
};

// One mention of an entity: its part, and where it is in that part. The first mention of a part in
// a report gives it a number, and with `embed` also carries the part's data.
class serial_qv_part : public serial_object {
 public:
  enum class Embed { kNo, kYes };

  serial_qv_part(Embed embed, MX_PART_t part, int nodeId, std::string className,
                 bool orphan = false)
      : embed_(embed),
        part_(part),
        nodeId_(nodeId),
        className_(std::move(className)),
        orphan_(orphan) {}

  bool Write(ReportXmlWriter& writer) const override;

 private:
  bool WriteEmbedded(ReportXmlWriter& writer, int number) const;

  Embed embed_;
  MX_PART_t part_;  // 0 when the entity belongs to none
  int nodeId_;      // 0 for the part itself
  std::string className_;
  bool orphan_;  // geometry on which no other geometry is built
};

// The next report numbers its parts from 1 and embeds them anew.
void ResetPartNumbering();

enum class ArgumentForm {
  kScalars,      // one element per value
  kArray,        // the same inside an element of type "<type>[]"
  kCountedArray  // the same after an element "n_<name>" with the count
};

// A run of values of one type: int, double, MX_LOGICAL_t, std::size_t or serial_qv_part. Values of
// type char are the characters of one element.
template <class T>
class serial_linear_arg : public serial_arg {
 public:
  serial_linear_arg(std::string type, std::string name, std::vector<T> values,
                    ArgumentForm form = ArgumentForm::kScalars)
      : serial_arg(std::move(type), std::move(name)), values_(std::move(values)), form_(form) {}

  bool Write(ReportXmlWriter& writer) const override;

 private:
  std::vector<T> values_;
  ArgumentForm form_;
};

// Single values. The C++ type decides the journal type, except for a token, which names its own.
Argument ValueArgument(std::string name, int value);
Argument ValueArgument(std::string name, double value);
Argument ValueArgument(std::string name, MX_LOGICAL_t value);
Argument ValueArgument(std::string name, std::size_t value);
Argument TokenArgument(std::string type, std::string name, int token);
Argument TextArgument(std::string name, const std::string& text);

// An argument that holds `children`; with none it only says that the argument was there.
Argument CompoundArgument(std::string type, std::string name, Arguments children = {});

}  // namespace mendrix
