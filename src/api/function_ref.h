// A reference to a callable, for parameters that are called only before the function returns.
#pragma once

#include <type_traits>
#include <utility>

namespace mendrix {

template <class Signature>
class FunctionRef;

// Neither copies nor owns the lambda that it is made from, so it must not be stored.
template <class Result, class... Arguments>
class FunctionRef<Result(Arguments...)> {
 public:
  template <class Callable>
  requires std::is_invocable_r_v<Result, const Callable&, Arguments...> FunctionRef(
      const Callable& callable)
      : callable_(&callable), invoke_([](const void* target, Arguments... arguments) {
          return static_cast<Result>(
              (*static_cast<const Callable*>(target))(std::forward<Arguments>(arguments)...));
        }) {}

  Result operator()(Arguments... arguments) const {
    return invoke_(callable_, std::forward<Arguments>(arguments)...);
  }

 private:
  const void* callable_;
  Result (*invoke_)(const void*, Arguments...);
};

}  // namespace mendrix
