-- Fixture of the upgrade test: the lab schema (version 1) as labsync made it before the lab had roles.

-- The lab database: the records of every station, mirrored from the stations' group files by labsync.
-- Applied by `labsync --init` in one transaction; labsync checks lab_schema.version at every start.
-- Texts are kept exactly as the stations stored them; dates, forces and strengths are also kept as
-- dates and numbers beside their texts (null where the text holds none).

create table lab_schema (version integer not null);
insert into lab_schema (version) values (1);

-- One station folder. station_key is made once by the station's first mirror and kept in the folder
-- (lab-station-key); origin names the machine and folder that registered it, so that a copied folder
-- running elsewhere with the same key is refused instead of overwriting the first one's records.
create table stations (
    id             bigserial primary key,
    station_key    text not null unique,
    origin         text not null,
    unit_id        text not null default '',
    unit_name      text not null default '',
    machine_serial text not null default '',
    machine_number text not null default '',
    machine_name   text not null default '',
    registered_at  timestamptz not null default now(),
    last_pass_at   timestamptz,
    -- the identity of output/Normal.mdb when its rows were last mirrored ('' before)
    summary_file_identity text not null default ''
);

-- One group record file. The file identity (size, times, device, inode) tells the mirror that the
-- file is unchanged without reading it; content_hash that a changed file holds new records.
create table groups (
    id               bigserial primary key,
    station_id       bigint not null references stations (id),
    file_name        text not null,
    method           text not null,
    group_number     text not null,
    test_date_text   text not null,
    test_date        date,
    tested_count     integer,
    test_set_names   text[] not null,
    test_set_values  text[] not null,
    content_hash     bytea not null,
    file_size        bigint not null,
    file_modified_ns bigint not null,
    file_changed_ns  bigint not null,
    file_device      bigint not null,
    file_inode       bigint not null,
    file_settled     boolean not null,
    mirrored_at      timestamptz not null default now(),
    deleted_at       timestamptz,
    unique (station_id, file_name)
);
create index groups_by_date on groups (test_date, method) where deleted_at is null;
create index groups_by_number on groups (method, group_number) where deleted_at is null;
create index groups_by_station_date on groups (station_id, method, test_date) where deleted_at is null;

-- The result table of one specimen (result<n>): its rows in order, and 峰值 and 强度 as numbers too.
create table specimens (
    group_id      bigint not null references groups (id) on delete cascade,
    number        integer not null,
    result_names  text[] not null,
    result_values text[] not null,
    peak_text     text not null,
    peak          double precision,
    strength_text text not null,
    strength      double precision,
    primary key (group_id, number)
);

-- The load curve of one specimen (result_point<n>), its points in order.
create table curves (
    group_id bigint not null,
    number   integer not null,
    press    real[] not null,
    run_time integer[] not null,
    speed    real[] not null,
    primary key (group_id, number),
    foreign key (group_id, number) references specimens (group_id, number) on delete cascade
);

-- The rows of a station's summary database (table test_result of output/Normal.mdb).
create table summary_rows (
    station_id    bigint not null references stations (id),
    row_id        integer not null,
    column_names  text[] not null,
    column_values text[] not null,
    deleted_at    timestamptz,
    primary key (station_id, row_id)
);
