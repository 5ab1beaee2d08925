#pragma once

#include "lab/pg.h"

#include <string>

// The login roles of the lab database, issued by its administrator: one per station, which mirrors that
// station's records and no other's, and readers (record browsers, the lab's page), which only read. The
// roles they belong to and the rules of each are made by initLabSchema (lab/schema/lab_access.sql).
namespace vamo::lab {

inline constexpr const char* ownerRole = "vamo_lab_owner";
inline constexpr const char* stationsRole = "vamo_lab_station";
inline constexpr const char* readersRole = "vamo_lab_reader";

// What is wrong with a login role's name; "" when it may be used. A name is 1 to 63 lower-case letters,
// digits, '_' and '-', beginning with a letter, and not one of the server's or the lab's own roles.
std::string roleNameProblem(const std::string& name);

struct IssuedRole {
    std::string role;
    // Made here, shown once to the administrator and stored nowhere but the server (as its SCRAM
    // verifier); "" for a role that logs in with a client certificate.
    std::string password;
};

// Creates the login role `name` of a station and registers the station under that name, the name the lab
// shows for it. With `adoptKey`, the station already mirrored with that key (by an administrative
// connection, or before the lab had roles) becomes the role's, records and all. Throws LabDatabaseError
// (a role of that name exists, no such station, or the connection may not create roles).
IssuedRole addLabStation(PgConnection& administrator, const std::string& name, bool certificate,
                         const std::string& adoptKey = {});

// Creates the login role `name` of a reader. Throws LabDatabaseError.
IssuedRole addLabReader(PgConnection& administrator, const std::string& name, bool certificate);

// Makes the lab's roles when the server has none and hands the tables of an earlier labsync to the
// owner role; part of initLabSchema's transaction, on the administrator's connection.
void prepareLabRoles(PgConnection& administrator);

// Lets only the lab's roles connect to the database; part of initLabSchema's transaction.
void restrictLabDatabaseConnections(PgConnection& administrator);

} // namespace vamo::lab
