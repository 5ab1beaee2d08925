-- Version 2: the stations' histories (output/history.mdb) as labsync read them, and what it found wrong
-- with them. Applied after lab_schema.sql by `labsync --init`, and alone to a database of version 1.

-- Every entry of a station's history that labsync has read, as it was when first read. labsync only
-- adds rows; an entry the station changes later stays here as it was (the change becomes a finding).
create table history_entries (
    station_id    bigint not null references stations (id),
    seq           bigint not null,
    time          text not null,
    user_name     text not null,
    station       text not null,
    kind          text not null,
    subject       text not null,
    detail        text not null,
    content_hash  text not null,
    previous_hash text not null,
    entry_hash    text not null,
    mirrored_at   timestamptz not null default now(),
    primary key (station_id, seq)
);
create index history_entries_by_subject on history_entries (station_id, subject, seq);

-- Mirrored entries are evidence: no statement changes or removes them.
create function history_entries_refuse_change() returns trigger language plpgsql as $$
begin
    raise exception 'history entries are kept as they were mirrored (% refused)', tg_op;
end
$$;
create trigger history_entries_kept before update or delete on history_entries
    for each row execute function history_entries_refuse_change();
create trigger history_entries_not_truncated before truncate on history_entries
    for each statement execute function history_entries_refuse_change();

-- What labsync found wrong with a station's history or its group files, each finding once:
--   gap                    entries missing from the station's history (seq .. last_seq)
--   entry-changed          entries that differ from their mirrored copy or do not match their own hash
--   broken-link            an entry whose previous_hash is not the entry_hash of the entry before it
--   group-changed          a group file whose content is not the content its last entry names
--   group-deleted-outside  a group file gone from output/ without a group-deleted entry
--   group-unknown          a group file no entry of the history names
-- evidence is what was found (a hash): the same fault found again on a later pass is not recorded again.
create table history_findings (
    id         bigserial primary key,
    station_id bigint not null references stations (id),
    found_at   timestamptz not null default now(),
    kind       text not null check (kind in ('gap', 'entry-changed', 'broken-link', 'group-changed',
                                             'group-deleted-outside', 'group-unknown')),
    seq        bigint,
    last_seq   bigint,
    file_name  text,
    group_id   bigint references groups (id),
    evidence   text not null,
    detail     text not null
);
create unique index history_findings_once
    on history_findings (station_id, kind, coalesce(seq, 0), coalesce(file_name, ''), evidence);
create index history_findings_by_station on history_findings (station_id, found_at);

-- A group row keeps the content it was mirrored with: the content hash in the history's form (hex
-- SHA-256, null for rows mirrored without a history), and who deleted it and why (the group-deleted
-- entry). A file name used again after a deletion gets a row of its own, so that the deleted group
-- stays as it was: one row per file name is live, any number are deleted.
alter table groups add column if not exists history_hash text;
alter table groups add column if not exists deleted_by text;
alter table groups add column if not exists deleted_reason text;
alter table groups add column if not exists deleted_seq bigint;
alter table groups drop constraint if exists groups_station_id_file_name_key;
create unique index if not exists groups_live_file on groups (station_id, file_name) where deleted_at is null;

update lab_schema set version = 2;
