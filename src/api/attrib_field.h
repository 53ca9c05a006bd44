// The values of one field of an attribute, copied out of the kernel.
#pragma once

#include <variant>
#include <vector>

#include <vormel/attrib.h>

namespace mendrix {

class VHL_AttribField {
 public:
  // A field that cannot be read holds no values.
  VHL_AttribField(MX_ATTRIB_t attrib, int index, MX_FIELD_t type);

  // Real values count as equal when they differ by less than 1e-8. A field of an unknown type
  // equals nothing.
  bool Equals(const VHL_AttribField& other) const;
  // A descending order: by type, count and index, then by the first value that differs.
  bool Less(const VHL_AttribField& other) const;

  // Writes the same field of `attrib`. False only for an unknown type.
  bool WriteTo(MX_ATTRIB_t attrib) const;

  // A string includes its terminator, and is empty only if it is missing.
  using Values =
      std::variant<std::monostate, std::vector<int>, std::vector<double>, std::vector<MX_VECTOR_t>,
                   std::vector<MX_AXIS_t>, std::vector<MX_POINTER_t>, std::vector<char>,
                   std::vector<MX_UCHAR_t>>;

 private:
  int Compare(const VHL_AttribField& other) const;

  MX_FIELD_t type_;
  int index_;
  Values values_;
};

}  // namespace mendrix
