#pragma once

#include "storage/cell_text.h"
#include "storage/database.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vamo::storage {

class Statement;

// A statement of the callers' dialect, prepared once and run many times: typed values bound to its `?`
// placeholders (numbered from 1), run, then bound and run again; a binding stays until it is bound anew.
// Binding while the rows of a query are being read ends that reading. Errors are DatabaseError naming the
// statement: a placeholder it does not have, a NaN or an infinity (bindDouble leaves that placeholder null,
// so that a run despite the error cannot write the value bound before), a column read without a current
// row or outside it. It must not outlive its Database. A statement that creates a table or names another
// file ([;database=PATH].T) cannot be kept: use Database::execute.
class PreparedStatement {
public:
    PreparedStatement(Database& database, std::string_view statement);
    ~PreparedStatement();
    PreparedStatement(PreparedStatement&&) noexcept;
    PreparedStatement& operator=(PreparedStatement&&) noexcept;

    PreparedStatement& bindInteger(int index, std::int64_t value);
    // A finite number, stored as this double (also in a Single column, which Query reads narrowed).
    PreparedStatement& bindDouble(int index, double value);
    // Text as UTF-8 bytes; an empty text stays empty (not null).
    PreparedStatement& bindText(int index, std::string_view text);
    PreparedStatement& bindBlob(int index, std::string_view bytes);
    PreparedStatement& bindNull(int index);

    // Runs the statement to its end and makes it ready to run again.
    void run();
    // The next row of a query; false at the end, where it is ready to run again.
    bool step();
    // A column of the current row (from 0).
    Cell column(int index) const;
    // Makes it ready to run again before its end; the bindings stay.
    void reset();

private:
    Statement& statement() const;
    // Ready to take new bindings: a query being read is ended first.
    Statement& idle();

    std::unique_ptr<Statement> statement_;
    bool onRow_ = false;
};

} // namespace vamo::storage
