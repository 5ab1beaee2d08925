-- The lab page (labweb). Applied by `labsync --init` after lab_access.sql, in the same transaction, as the
-- tables' owner vamo_lab_owner; every statement may run again, on a database of an earlier labsync too.
--   vamo_lab_page     the lab page's login roles are members (labweb --add-role): it reads what a reader
--                     reads (it is a member of vamo_lab_reader) and the page's users, which no record
--                     browser's reader may see

-- The page's users: a name and a libsodium password hash (crypto_pwhash_str). `labweb --add-user` writes
-- them with the administrator's connection; the page only reads them.
create table if not exists web_users (
    name          text primary key,
    password_hash text not null,
    changed_at    timestamptz not null default now()
);
revoke all on web_users from public;
grant select on web_users to vamo_lab_page;

-- The page's listing, newest first, of every group, of one method or of one station: by test date (an
-- undated group as the earliest) and id, so that a page of it reads only its own rows.
create index if not exists groups_newest on groups ((coalesce(test_date, '-infinity'::date)), id)
    where deleted_at is null;
create index if not exists groups_newest_by_method
    on groups (method, (coalesce(test_date, '-infinity'::date)), id) where deleted_at is null;
create index if not exists groups_newest_by_station
    on groups (station_id, (coalesce(test_date, '-infinity'::date)), id) where deleted_at is null;
-- A station's last changed group file: its last specimen on the page of the stations.
create index if not exists groups_last_changed on groups (station_id, file_modified_ns) where deleted_at is null;
-- The search for a part of a group number, through the trigrams of the numbers (extension pg_trgm, made by
-- the administrator before this file runs).
create index if not exists groups_number_search on groups using gin (group_number gin_trgm_ops)
    where deleted_at is null;
