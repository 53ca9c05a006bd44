// The library's exceptions. The application's own, CClientEndogenousException, comes with them.
// Before writing a catch-all clause, see api/recovery.h.
#pragma once

#include <exception>

#include <mendrix/error.h>
#include <vormel/errors.h>

namespace mendrix {

// The kernel's grades of an error.
enum class Severity {
  kNone = MX_SEVERITY_none,
  kMild = MX_SEVERITY_mild,
  kSerious = MX_SEVERITY_serious,
  kFatal = MX_SEVERITY_fatal
};

class CKWException : public std::exception {
 public:
  CKWException(int code, Severity severity) : code_(code), severity_(severity) {}

  int Code() const { return code_; }
  Severity GetSeverity() const { return severity_; }

 private:
  int code_;
  Severity severity_;
};

// Thrown where the library cannot go on; its code becomes the exported call's result. Making one
// also writes the thread's error record.
class CKWErrorException : public CKWException {
 public:
  CKWErrorException(int code, Severity severity);
};

class CKWMildErrorException : public CKWErrorException {
 public:
  explicit CKWMildErrorException(int code) : CKWErrorException(code, Severity::kMild) {}
};

class CKWSeriousErrorException : public CKWErrorException {
 public:
  explicit CKWSeriousErrorException(int code) : CKWErrorException(code, Severity::kSerious) {}
};

}  // namespace mendrix
