#pragma once

#include <string>

// What a connection setting of the lab database (a libpq connection string) may name, and how it is shown.
// A setting never shows in a message: only the database and host it names do.
namespace vamo::lab {

// Refuses a setting that cannot be used safely, with what to do instead: one that libpq does not
// understand, one that names a password (it would stand in a settings file or in ps; a passfile or a
// service holds it), one whose passfile others may read, and one that reaches a server over TCP without
// TLS and a verified certificate (sslmode=verify-full). A setting that names only local sockets (a host
// starting with '/') needs no TLS. Throws LabSettingRefused.
void checkConnectionSetting(const std::string& connectionString);

// The target of a setting for messages, never with its password or other options: "lab database D on
// H:P", "lab database of service S", or what is wrong with a setting libpq does not understand.
std::string describeTarget(const std::string& connectionString);

} // namespace vamo::lab
