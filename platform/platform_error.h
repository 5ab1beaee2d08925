#pragma once

#include <stdexcept>
#include <string>

namespace vamo::platform {

// Base of every error raised by the platform layer.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file could not be read, written or replaced.
class FileError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// A file could not be replaced because the folder keeps it for the account that owns it (sticky bit):
// only that account may change it.
class FileOfAnotherAccountError : public FileError {
public:
    using FileError::FileError;
};

// A text could not be converted between encodings.
class EncodingError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// An INI file could not be parsed or a section, key or value cannot be written.
class IniError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

} // namespace vamo::platform
