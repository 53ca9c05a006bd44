// What the rest of the library needs of the debug report: the way in which a call is journalled.
// An operation goes through the members of VHL_API:
//
//   JournalReceived([&](JournalArguments& arguments) {
//     arguments.AddEntity("GEOM", "geom", geom);
//     arguments.AddStructure(options_);
//   });
#pragma once

#include <span>
#include <string_view>

#include <vormel/types.h>

#include "api/exceptions.h"
#include "api/function_ref.h"
#include "debug/structures.h"

namespace mendrix {

// The received or the returned arguments of a call, in the order added. `type` and `name` are the
// texts under which the report lists an argument. The part of a received entity is embedded in the
// report; that of a returned one is not.
class JournalArguments {
 public:
  explicit JournalArguments(serial_qv_part::Embed embed) : embed_(embed) {}

  // The argument "body"; left out when the tag is not a body.
  void AddBody(MX_BODY_t body);
  // Topology or geometry. The null tag is written with the class that `type` names.
  void AddEntity(const char* type, const char* name, MX_ENTITY_t entity);
  // Written as an array, after its count.
  void AddEntities(const char* type, const char* name, std::span<const MX_ENTITY_t> entities);

  // `type` is "int" or the name of a token type.
  void AddInt(const char* type, const char* name, int value);
  void AddDouble(const char* name, double value);
  void AddLogical(const char* name, bool value);
  // An argument that has no value worth writing, such as a pointer.
  void AddOpaque(const char* type, const char* name);

  // An options, results or kernel structure, under its usual name unless one is given.
  template <class Structure>
  void AddStructure(const Structure& structure, const char* name = nullptr) {
    Add(GetArguments(structure, name));
  }
  // An array of type "<elementType>[]", which is empty if `structures` is null.
  template <class Structure>
  void AddStructures(const char* elementType, const char* name, int count,
                     const Structure* structures, const char* elementName = nullptr) {
    Add(StructureArray(elementType, name, count, structures, elementName));
  }

  void Add(Argument argument) { AppendArguments(arguments_, std::move(argument)); }
  Arguments Take() { return std::move(arguments_); }

 private:
  serial_qv_part::Embed embed_;
  Arguments arguments_;
};

using JournalFill = FunctionRef<void(JournalArguments&)>;

bool IsDebugReportActive();

// A thread's report has at most one open call. Everything below does nothing, and does not call
// `fill`, unless a report runs.

// Writes the session settings and the start of the running export, unless a call is open.
void JournalCallStart(JournalFill fill);
// Ends the open call, if any, with its returned arguments.
void JournalCallEnd(JournalFill fill);
// Ends the open call, if any, with an error. Answers whether there was one.
bool LogErrorToDebugReport(int code, Severity severity);
// The same, and then closes the report.
void LogFatalErrorToDebugReport(int code, Severity severity);

}  // namespace mendrix
