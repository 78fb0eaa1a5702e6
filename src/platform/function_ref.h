// A non-owning reference to any callable: the one way code here takes a callback that it
// only calls while it runs.
#pragma once

#include <type_traits>
#include <utility>

template <class Signature>
class FunctionRef;

template <class Result, class... Args>
class FunctionRef<Result(Args...)> {
  public:
    template <class Callable,
              class = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, FunctionRef>>>
    FunctionRef(Callable&& callable)  // NOLINT: converts like a function pointer would
        : Object(const_cast<void*>(static_cast<const void*>(&callable))),
          Call([](void* object, Args... args) -> Result {
              return (*static_cast<std::remove_reference_t<Callable>*>(object))(
                  std::forward<Args>(args)...);
          }) {}

    Result operator()(Args... args) const { return Call(Object, std::forward<Args>(args)...); }

  private:
    void* Object;
    Result (*Call)(void*, Args...);
};
