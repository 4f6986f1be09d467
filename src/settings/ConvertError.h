#pragma once
// The conversion error: raised by the date and time parses and by Assign of
// a persistent value from a value of another class.

#include <stdexcept>

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
