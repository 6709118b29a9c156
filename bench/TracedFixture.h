// Functions of known calls, compiled as the traced copy of the module is, for the test of the
// trace.
#pragma once

namespace crafted {

class Base {
public:
    virtual ~Base() = default;
    virtual int Count() const;             // Twice(Helper())
    int Helper() const { return m_value; } // inline, and entered all the same

private:
    int m_value = 3;
};

class Derived : public Base {
public:
    int Count() const override; // Base::Count() + 1
};

int Unentered();
void Fail();    // throws std::runtime_error
int Untraced(); // compiled without the report of its entry, as another room's code is

} // namespace crafted
