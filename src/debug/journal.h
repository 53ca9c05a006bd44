// What the rest of the library needs of the debug report: the way in which a call is journalled.
// An operation goes through the members of VHL_API:
//
//   JournalReceived([&](JournalArguments& arguments) {
//     arguments.AddEntity("GEOM", "geom", geom);
//     arguments.AddStructure(options_);
//   });
#pragma once

#include <span>

#include <vormel/types.h>

#include "api/exceptions.h"
#include "api/function_ref.h"

namespace mendrix {

// The received or the returned arguments of a call, in the order added. `type` and `name` are the
// texts under which the report lists an argument.
class JournalArguments {
 public:
  // The part of a received entity is embedded in the report; that of a returned one is not.
  void AddEntity(const char* type, const char* name, MX_ENTITY_t entity);
  // Written as an array, after its count.
  void AddEntities(const char* type, const char* name, std::span<const MX_ENTITY_t> entities);

  // `type` is "int" or the name of a token type.
  void AddInt(const char* type, const char* name, int value);
  void AddDouble(const char* name, double value);
  void AddLogical(const char* name, bool value);
  // An argument that has no value worth writing, such as a pointer.
  void AddOpaque(const char* type, const char* name);

  // An options, results or kernel structure that has a serialiser, under that serialiser's own
  // name unless one is given.
  template <class Structure>
  void AddStructure(const Structure& structure, const char* name = nullptr);
  template <class Structure>
  void AddStructures(const char* name, std::span<const Structure> structures);

  struct List;
  explicit JournalArguments(List& list) : list_(list) {}

 private:
  List& list_;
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
