#pragma once

namespace vamo::reports {

// `vamodesk --report <group file> --pdf <out.pdf> [--curves] [--method <method name>]`: writes the report
// of one group as a PDF file and returns the exit status (0 done, 1 the report could not be made, 2 wrong
// arguments), with a message on standard error. It needs no login, no serial port and no display (the
// offscreen platform is used unless QT_QPA_PLATFORM names another), never touches the lock of a running
// station, and makes its print_all.mdb in a temporary folder so that a station printing at the same time
// is not disturbed.
int runReportCommand(int argc, char** argv);

} // namespace vamo::reports
