// The values that an export's option check refuses before anything is touched: a number that is
// not finite or out of its range, a negative count, a positive count with no array, a logical or a
// token outside its set. Each option check lists its values in one chain and returns its refusal:
//
//   if (const int code = OptionValues()
//                            .Positive(options.tolerance)
//                            .Logical(options.simplify_bsurfs)
//                            .Token(options.simplify_to_blends, kBlendTokens)
//                            .Refusal()) {
//     return code;
//   }
//
// Where a Part gives a meaning to 0 or to a negative value, the check uses the wider rule
// (NotNegative, Finite, or none at all) and says so.
#pragma once

#include <cstddef>
#include <span>

#include <mendrix/base.h>
#include <vormel/types.h>

namespace mendrix {

// The tokens that one field accepts, an array of them:
//   constexpr int kBlendTokens[] = {MND_BODY_simplify_to_blends_no, ...};
using TokenSet = std::span<const int>;

class OptionValues {
 public:
  OptionValues& Finite(double value);
  // Finite and above 0, as every distance that bounds a search must be.
  OptionValues& Positive(double value);
  OptionValues& NotNegative(double value);
  OptionValues& Count(int count);
  // A count with its array: the count at least 0, and the array given when it is positive.
  OptionValues& Counted(int count, const void* array);
  OptionValues& Position(const MX_VECTOR_t& position);
  // The finite positions of an array that may be null (then the count is not read).
  OptionValues& Positions(int count, const MX_VECTOR_t* positions);
  OptionValues& Finites(std::size_t count, const double* values);
  OptionValues& Logical(MX_LOGICAL_t value);
  OptionValues& Token(int value, TokenSet tokens);
  // Any rule of one export's own, such as an order between two bounds.
  OptionValues& Holds(bool condition);

  bool AllGood() const { return good_; }
  // MND_ERROR_bad_value if any value was refused, else 0.
  int Refusal() const { return good_ ? MND_ERROR_no_errors : MND_ERROR_bad_value; }
  // Throws the refusal as a mild error, for checks that end by throwing.
  void Require() const;

 private:
  OptionValues& Keep(bool good) {
    good_ = good_ && good;
    return *this;
  }

  bool good_ = true;
};

}  // namespace mendrix
