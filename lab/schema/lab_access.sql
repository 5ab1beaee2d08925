-- Who may do what in the lab database. Applied by `labsync --init` after lab_schema.sql, in the same
-- transaction, as the tables' owner vamo_lab_owner (a role that cannot log in); every statement may run
-- again, on a database of any earlier labsync too.
--   vamo_lab_owner    owns the tables; the lab's administrator acts through it (as a member or superuser)
--   vamo_lab_station  every station's login role is a member (labsync --add-station): it reads its own
--                     station's rows and inserts and updates them, never rows marked deleted; its history
--                     entries and findings it only inserts; it deletes, truncates and changes the tables
--                     not at all
--   vamo_lab_reader   every reader's login role is a member (labsync --add-reader): the record browsers
--                     and the lab's page; it reads everything and writes nothing

-- Databases made before the roles: stations registered by the administrator, rows marked deleted kept.
alter table stations add column if not exists name text;
alter table stations add column if not exists role_name text;
alter table stations alter column station_key drop not null;
alter table stations alter column origin drop not null;
create unique index if not exists stations_role on stations (role_name);
alter table groups drop constraint if exists groups_station_id_file_name_key;
create unique index if not exists groups_live_file on groups (station_id, file_name) where deleted_at is null;
alter table summary_rows drop constraint if exists summary_rows_pkey;
create unique index if not exists summary_rows_live on summary_rows (station_id, row_id)
    where deleted_at is null;

-- A station's key and folder, once set by its first mirror, change only by the administrator.
create or replace function stations_keep_key() returns trigger language plpgsql as $$
begin
    if (old.station_key is not null and new.station_key is distinct from old.station_key
        or old.origin is not null and new.origin is distinct from old.origin)
       and not pg_has_role('vamo_lab_owner', 'MEMBER') then
        raise exception 'station % keeps the key and folder of its first mirror', coalesce(old.name, old.station_key)
            using errcode = 'insufficient_privilege';
    end if;
    return new;
end
$$;
revoke all on function stations_keep_key() from public;
drop trigger if exists stations_keep_key on stations;
create trigger stations_keep_key before update on stations for each row execute function stations_keep_key();

revoke all on lab_schema, stations, groups, specimens, curves, summary_rows from public;
grant select on lab_schema, stations, groups, specimens, curves, summary_rows to vamo_lab_reader;
grant select on lab_schema to vamo_lab_station;
grant select, update (station_key, origin, unit_id, unit_name, machine_serial, machine_number, machine_name,
                      last_pass_at, summary_file_identity) on stations to vamo_lab_station;
grant select, insert, update on groups, specimens, curves, summary_rows to vamo_lab_station;
grant usage on sequence groups_id_seq to vamo_lab_station;

alter table stations enable row level security;
alter table groups enable row level security;
alter table specimens enable row level security;
alter table curves enable row level security;
alter table summary_rows enable row level security;

-- The administrator's roles (members of vamo_lab_owner) see and change everything.
drop policy if exists administrator on stations;
create policy administrator on stations to vamo_lab_owner using (true) with check (true);
drop policy if exists administrator on groups;
create policy administrator on groups to vamo_lab_owner using (true) with check (true);
drop policy if exists administrator on specimens;
create policy administrator on specimens to vamo_lab_owner using (true) with check (true);
drop policy if exists administrator on curves;
create policy administrator on curves to vamo_lab_owner using (true) with check (true);
drop policy if exists administrator on summary_rows;
create policy administrator on summary_rows to vamo_lab_owner using (true) with check (true);

drop policy if exists reader on stations;
create policy reader on stations for select to vamo_lab_reader using (true);
drop policy if exists reader on groups;
create policy reader on groups for select to vamo_lab_reader using (true);
drop policy if exists reader on specimens;
create policy reader on specimens for select to vamo_lab_reader using (true);
drop policy if exists reader on curves;
create policy reader on curves for select to vamo_lab_reader using (true);
drop policy if exists reader on summary_rows;
create policy reader on summary_rows for select to vamo_lab_reader using (true);

-- A station's role: the station registered for it.
drop policy if exists station_reads on stations;
create policy station_reads on stations for select to vamo_lab_station using (role_name = current_user);
drop policy if exists station_updates on stations;
create policy station_updates on stations for update to vamo_lab_station
    using (role_name = current_user) with check (role_name = current_user);

-- Its groups: all of them to read, the ones not marked deleted to write.
drop policy if exists station_reads on groups;
create policy station_reads on groups for select to vamo_lab_station
    using (station_id = (select id from stations where role_name = current_user));
drop policy if exists station_inserts on groups;
create policy station_inserts on groups for insert to vamo_lab_station
    with check (station_id = (select id from stations where role_name = current_user) and deleted_at is null);
drop policy if exists station_updates on groups;
create policy station_updates on groups for update to vamo_lab_station
    using (station_id = (select id from stations where role_name = current_user) and deleted_at is null)
    with check (station_id = (select id from stations where role_name = current_user));

-- The specimens and curves of its groups, written only while their group is not marked deleted.
drop policy if exists station_reads on specimens;
create policy station_reads on specimens for select to vamo_lab_station
    using (exists (select 1 from groups g where g.id = group_id
                   and g.station_id = (select id from stations where role_name = current_user)));
drop policy if exists station_inserts on specimens;
create policy station_inserts on specimens for insert to vamo_lab_station
    with check (exists (select 1 from groups g where g.id = group_id and g.deleted_at is null
                        and g.station_id = (select id from stations where role_name = current_user)));
drop policy if exists station_updates on specimens;
create policy station_updates on specimens for update to vamo_lab_station
    using (exists (select 1 from groups g where g.id = group_id and g.deleted_at is null
                   and g.station_id = (select id from stations where role_name = current_user)))
    with check (exists (select 1 from groups g where g.id = group_id and g.deleted_at is null
                        and g.station_id = (select id from stations where role_name = current_user)));
drop policy if exists station_reads on curves;
create policy station_reads on curves for select to vamo_lab_station
    using (exists (select 1 from groups g where g.id = group_id
                   and g.station_id = (select id from stations where role_name = current_user)));
drop policy if exists station_inserts on curves;
create policy station_inserts on curves for insert to vamo_lab_station
    with check (exists (select 1 from groups g where g.id = group_id and g.deleted_at is null
                        and g.station_id = (select id from stations where role_name = current_user)));
drop policy if exists station_updates on curves;
create policy station_updates on curves for update to vamo_lab_station
    using (exists (select 1 from groups g where g.id = group_id and g.deleted_at is null
                   and g.station_id = (select id from stations where role_name = current_user)))
    with check (exists (select 1 from groups g where g.id = group_id and g.deleted_at is null
                        and g.station_id = (select id from stations where role_name = current_user)));

-- Its summary rows, written while not marked deleted.
drop policy if exists station_reads on summary_rows;
create policy station_reads on summary_rows for select to vamo_lab_station
    using (station_id = (select id from stations where role_name = current_user));
drop policy if exists station_inserts on summary_rows;
create policy station_inserts on summary_rows for insert to vamo_lab_station
    with check (station_id = (select id from stations where role_name = current_user) and deleted_at is null);
drop policy if exists station_updates on summary_rows;
create policy station_updates on summary_rows for update to vamo_lab_station
    using (station_id = (select id from stations where role_name = current_user) and deleted_at is null)
    with check (station_id = (select id from stations where role_name = current_user));

-- The stations' histories (lab_history.sql): what labsync mirrored and found is evidence, only ever added.
-- A station's role inserts its own station's entries and findings and changes none (the trigger
-- history_entries_kept refuses every update and delete of an entry, the administrator's too); the time
-- an entry was mirrored or a finding found is the server's.
revoke all on history_entries, history_findings from public;
revoke all on function history_entries_refuse_change() from public;
grant select on history_entries, history_findings to vamo_lab_reader;
grant select on history_entries, history_findings to vamo_lab_station;
grant insert (station_id, seq, time, user_name, station, kind, subject, detail, content_hash, previous_hash,
              entry_hash) on history_entries to vamo_lab_station;
grant insert (station_id, kind, seq, last_seq, file_name, group_id, evidence, detail) on history_findings
    to vamo_lab_station;
grant usage on sequence history_findings_id_seq to vamo_lab_station;

alter table history_entries enable row level security;
alter table history_findings enable row level security;

drop policy if exists administrator on history_entries;
create policy administrator on history_entries to vamo_lab_owner using (true) with check (true);
drop policy if exists administrator on history_findings;
create policy administrator on history_findings to vamo_lab_owner using (true) with check (true);
drop policy if exists reader on history_entries;
create policy reader on history_entries for select to vamo_lab_reader using (true);
drop policy if exists reader on history_findings;
create policy reader on history_findings for select to vamo_lab_reader using (true);

drop policy if exists station_reads on history_entries;
create policy station_reads on history_entries for select to vamo_lab_station
    using (station_id = (select id from stations where role_name = current_user));
drop policy if exists station_inserts on history_entries;
create policy station_inserts on history_entries for insert to vamo_lab_station
    with check (station_id = (select id from stations where role_name = current_user));
drop policy if exists station_reads on history_findings;
create policy station_reads on history_findings for select to vamo_lab_station
    using (station_id = (select id from stations where role_name = current_user));
-- A finding names a group of its own station, if any.
drop policy if exists station_inserts on history_findings;
create policy station_inserts on history_findings for insert to vamo_lab_station
    with check (station_id = (select id from stations where role_name = current_user)
                and (group_id is null or exists (select 1 from groups g where g.id = group_id
                                                 and g.station_id = history_findings.station_id)));
