#pragma once
// A seam's installed implementation: the object every call reaches, and the
// one fallback it starts as and goes back to when nothing is installed.

namespace tv {

// Fallback is made once, at the first use, and lives to the end: installing
// nothing brings back that same object, with whatever it holds.
template <class Interface, class Fallback = Interface> class Installed {
public:
    static Interface& get() { return *slot(); }
    // Not owned; nullptr goes back to the fallback.
    static void set(Interface* implementation) { slot() = implementation ? implementation : &fallback(); }

private:
    static Interface& fallback()
    {
        static Fallback object;
        return object;
    }
    static Interface*& slot()
    {
        static Interface* current = &fallback();
        return current;
    }
};

} // namespace tv
