/*
 * Sets up the lab's PostgreSQL roles and issues login roles for stations, readers and the lab
 * page. Each add function checks the schema, opens a PgTransaction, creates the login role through
 * createLoginRole and commits. addLabStation also inserts or adopts a stations row inside that
 * same transaction. prepareLabRoles creates the four nologin group roles, links the page role to
 * the reader role and hands the lab's tables and functions to the owner role, with guards that
 * skip steps already done. restrictLabDatabaseConnections limits who may connect.
 */
#include "lab/lab_roles.h"

#include "lab/lab_schema.h"

#include <sodium.h>

namespace vamo::lab {
namespace {

// randombytes_uniform gives an unbiased index below 62, so each of the 32 characters is uniform
// over the alphabet: about 190 bits (32 × log2 62).
std::string newPassword() {
    if (sodium_init() < 0) {
        throw LabDatabaseError("libsodium cannot be initialised");
    }
    // Letters and digits only: the password stands in a passfile line, where ':' and '\' need escapes.
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string password;
    for (int i = 0; i < 32; ++i) {
        password += alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))];
    }
    return password;
}

// Creates the login role in `group` (the values bound, quoted by the server). The password reaches the
// server only as its SCRAM verifier.
IssuedRole createLoginRole(PgConnection& administrator, const std::string& name, const char* group,
                           bool certificate) {
    // The name is checked before it reaches any SQL, even though it is later bound and quoted with
    // %I.
    if (const std::string problem = roleNameProblem(name); !problem.empty()) {
        throw LabDatabaseError(problem);
    }
    // An existing role is reported here with a readable message rather than through a failed
    // create role.
    if (administrator.exec("select 1 from pg_roles where rolname = $1", {name}).rows() != 0) {
        throw LabDatabaseError("a role " + name + " exists on the server of the " + administrator.target()
                               + " already: choose another name");
    }
    // A certificate role gets no password: the password and the verifier both stay empty, and the
    // DO block then writes `password null`.
    IssuedRole issued{name, certificate ? std::string() : newPassword()};
    const std::string verifier =
        certificate ? std::string() : administrator.passwordVerifier(issued.password, name);
    // A DO block takes no bind parameters, so the values travel as transaction-local settings
    // (set_config's third argument, true). They last only until the transaction ends, so the
    // caller's PgTransaction must already be open.
    administrator.exec(
        "select set_config('vamo.new_role', $1, true), set_config('vamo.new_verifier', $2, true), "
        "set_config('vamo.new_group', $3, true)",
        {name, verifier, std::string(group)});
    administrator.run(R"sql(
        do $$
        declare
            verifier text := current_setting('vamo.new_verifier');
        begin
            execute format('create role %I login password %s in role %I', current_setting('vamo.new_role'),
                           case when verifier = '' then 'null' else quote_literal(verifier) end,
                           current_setting('vamo.new_group'));
        end
        $$)sql");
    return issued;
}

} // namespace

// Returns the first problem found, or "" when the name is acceptable. 63 matches PostgreSQL's
// default identifier limit. For example, "Lab1" fails the first check on its capital letter, while
// "pg_x" passes the character test but hits the reserved prefixes, tested with rfind at position
// 0.
std::string roleNameProblem(const std::string& name) {
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    };
    if (name.empty() || name.size() > 63 || name.front() < 'a' || name.front() > 'z') {
        return "a role's name is 1 to 63 characters beginning with a lower-case letter, not '" + name + "'";
    }
    for (const char c : name) {
        if (!allowed(c)) {
            return "a role's name holds lower-case letters, digits, '_' and '-' only, not '" + name + "'";
        }
    }
    if (name.rfind("pg_", 0) == 0 || name.rfind("vamo_lab_", 0) == 0 || name == "postgres"
        || name == "public") {
        return "'" + name + "' is a name of the server or of the lab's own roles";
    }
    return "";
}

IssuedRole addLabStation(PgConnection& administrator, const std::string& name, bool certificate,
                         const std::string& adoptKey) {
    checkLabSchema(administrator);
    PgTransaction transaction(administrator);
    IssuedRole issued = createLoginRole(administrator, name, stationsRole, certificate);
    // Without adoptKey, a new stations row gets the role's name as both name and role_name. With
    // adoptKey, an existing row without a role is claimed, and an affected count other than 1
    // means no such row matched.
    if (adoptKey.empty()) {
        administrator.exec("insert into stations (name, role_name) values ($1, $1)", {name});
    } else if (administrator
                   .exec("update stations set name = $1, role_name = $1 where station_key = $2 and role_name "
                         "is null",
                         {name, adoptKey})
                   .affected()
               != 1) {
        throw LabDatabaseError("the " + administrator.target() + " holds no station with the key " + adoptKey
                               + " that has no role yet");
    }
    transaction.commit();
    return issued;
}

// The same steps as addLabStation without any stations row; only the group role differs.
IssuedRole addLabReader(PgConnection& administrator, const std::string& name, bool certificate) {
    checkLabSchema(administrator);
    PgTransaction transaction(administrator);
    IssuedRole issued = createLoginRole(administrator, name, readersRole, certificate);
    transaction.commit();
    return issued;
}

// Like addLabReader, but the new role joins pageRole.
IssuedRole addLabPage(PgConnection& administrator, const std::string& name, bool certificate) {
    checkLabSchema(administrator);
    PgTransaction transaction(administrator);
    IssuedRole issued = createLoginRole(administrator, name, pageRole, certificate);
    transaction.commit();
    return issued;
}

// One DO block creates any missing group role and makes the page role a member of the reader role.
// It makes the current user a member of the owner role, which PostgreSQL requires before that user
// may make the owner role own tables and functions. It then hands over the listed tables and
// functions not yet owned by it.
void prepareLabRoles(PgConnection& administrator) {
    administrator.run(R"sql(
        do $$
        declare
            item text;
        begin
            foreach item in array array['vamo_lab_owner', 'vamo_lab_station', 'vamo_lab_reader', 'vamo_lab_page'] loop
                if not exists (select from pg_roles where rolname = item) then
                    execute format('create role %I nologin', item);
                end if;
            end loop;
            -- The lab page reads what every reader reads.
            if not exists (select from pg_auth_members m join pg_roles r on r.oid = m.roleid
                           join pg_roles p on p.oid = m.member
                           where r.rolname = 'vamo_lab_reader' and p.rolname = 'vamo_lab_page') then
                grant vamo_lab_reader to vamo_lab_page;
            end if;
            if not pg_has_role('vamo_lab_owner', 'MEMBER') then
                execute format('grant vamo_lab_owner to %I', current_user);
            end if;
            -- The tables of a labsync before the roles belong to the role that made them.
            for item in select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace
                        where n.nspname = 'public' and c.relkind = 'r'
                          and c.relname in ('lab_schema', 'stations', 'groups', 'specimens', 'curves', 'summary_rows',
                                            'history_entries', 'history_findings')
                          and pg_get_userbyid(c.relowner) <> 'vamo_lab_owner' loop
                execute format('alter table %I owner to vamo_lab_owner', item);
            end loop;
            for item in select p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace
                        where n.nspname = 'public'
                          and p.proname in ('stations_keep_key', 'history_entries_refuse_change')
                          and pg_get_userbyid(p.proowner) <> 'vamo_lab_owner' loop
                execute format('alter function %I() owner to vamo_lab_owner', item);
            end loop;
            grant usage, create on schema public to vamo_lab_owner;
            revoke create on schema public from public;
        end
        $$)sql");
}

// Revoking connect and temporary from public leaves only the station and reader roles granted
// connect. The page role gets it through its membership of vamo_lab_reader.
void restrictLabDatabaseConnections(PgConnection& administrator) {
    administrator.run(R"sql(
        do $$
        begin
            execute format('revoke connect, temporary on database %I from public', current_database());
            execute format('grant connect on database %I to vamo_lab_station, vamo_lab_reader', current_database());
        end
        $$)sql");
}

} // namespace vamo::lab
