// Runs a function when its scope ends, also when an error ends it. The function must not throw.
#pragma once

template <typename Function>
struct Finally {
    Function function;
    ~Finally() { function(); }
};

template <typename Function>
Finally(Function) -> Finally<Function>;
