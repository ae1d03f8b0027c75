/*
 * Wraps the Firebird OO API behind Database and Cursor. Every engine call runs through call(),
 * which turns an FbException into a DbError carrying the server's formatted text. Database
 * prepares each statement in its one transaction, which prepare() starts when none is open. It
 * binds values through input metadata built on each call from the values' kinds, then either
 * executes the statement or hands it to a Cursor. A Cursor owns its statement, output metadata and
 * result set, and fetches rows into a message buffer laid out by the output metadata's offsets.
 * Database's calls on its attachment, and a cursor's fetches and close, lock the attachment's
 * recursive mutex, which cursors reach through a pointer.
 */
#include "data/database.h"

#include <firebird/Interface.h>
#include <algorithm>

#include <QStringList>
#include <cerrno>
#include <cstring>

#include "data/errors.h"
#include "data/row_codec.h"
#include "data/win1250.h"

using namespace Firebird;
using row_codec::fromIscDate;
using row_codec::storedInteger;

namespace {
// Firebird's character set number for WIN1250, declared on every bound text parameter so the
// engine reads the Windows-1250 bytes that bind() writes.
constexpr unsigned win1250CharsetId = 51;
// SQL dialect 3, used alike for the attachment, prepared statements and created databases.
constexpr unsigned dialect = 3;

// One master interface for the process, fetched on first use; as a function-local static it is
// initialised once, even across threads.
IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}

// Status for one call: a Firebird error becomes a DbError carrying the server's text.
class Status {
public:
    // Each Status takes a fresh IStatus from the master and disposes of it on destruction; the
    // wrapper makes a failing call throw FbException instead of returning an error code.
    Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    // Overloading unary & lets callers write &status where the API expects a status wrapper
    // pointer.
    ThrowStatusWrapper* operator&() { return &m_wrapper; }

private:
    IStatus* m_status;
    ThrowStatusWrapper m_wrapper;
};

QString statusText(IStatus* status) {
    // formatStatus writes a NUL-terminated message cut to the buffer's size; its bytes are decoded
    // as Windows-1250.
    char buffer[2048];
    master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
    return win1250::decode(buffer, static_cast<qsizetype>(std::strlen(buffer)));
}

// Whether the engine's error carries the operating system's "No such file or directory".
bool namesMissingFile(IStatus* status) {
    // The error vector is a run of kind/value entries ending at isc_arg_end; a C-string argument
    // takes two values (length, then pointer) and every other kind takes one, which the walk skips
    // accordingly.
    const intptr_t* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t kind = *v++;
        if (kind == isc_arg_cstring) {
            v += 2;  // length and text
            continue;
        }
        if (kind == isc_arg_unix && *v == ENOENT) return true;
        ++v;
    }
    return false;
}

// Whether the engine's error is the server's refusal of the user name and password.
bool refusesLogin(IStatus* status) {
    // Same walk as namesMissingFile, but it looks for the isc_login code among the engine's error
    // codes instead of an operating system error number.
    const intptr_t* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t kind = *v++;
        if (kind == isc_arg_cstring) {
            v += 2;
            continue;
        }
        if (kind == isc_arg_gds && *v == isc_login) return true;
        ++v;
    }
    return false;
}

// Runs a Firebird call; its FbException becomes a DbError.
template <class Fn>
auto call(Fn&& fn) -> decltype(fn(std::declval<ThrowStatusWrapper*>())) {
    // A fresh status for every call, so nothing one call leaves in it carries into the next.
    Status status;
    // Only FbException is converted here; DbError and its kinds thrown inside fn, such as
    // attach()'s DatabaseMissing and LoginRefused, pass through unchanged.
    try {
        return fn(&status);
    } catch (const FbException& e) {
        throw DbError(statusText(e.getStatus()));
    }
}
}  // namespace

// decodeDate splits Firebird's day number into year, month and day through the client library.
QDate row_codec::fromIscDate(ISC_DATE d) {
    unsigned y, m, day;
    master()->getUtilInterface()->decodeDate(d, &y, &m, &day);
    return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(day));
}

// Copies the text character by character. Inside a single- or double-quoted run, everything is
// kept until the same quote closes it; outside one, each :name becomes ? and its name is recorded.
ParsedSql parseNamedParameters(const QString& sql) {
    ParsedSql out;
    out.sql.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out.sql += c;
            // A doubled quote, as in 'it''s', closes the quote and reopens it at once, so the text
            // stays quoted throughout.
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out.sql += c;
            continue;
        }
        // A colon counts only when a letter or underscore follows it, so a lone ':' is copied. For
        // example, "WHERE a = :Code1" gives "WHERE a = ?" with params ["code1"].
        if (c == ':' && i + 1 < sql.size() && (sql.at(i + 1).isLetter() || sql.at(i + 1) == '_')) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == '_')) ++j;
            // Names are lower-cased, so :Code and :CODE bind the same value; a name used twice is
            // recorded twice, once for each placeholder.
            out.params << sql.mid(i + 1, j - i - 1).toLower();
            out.sql += '?';
            // Leaves i on the name's last character, so the loop's ++i resumes right after it.
            i = j - 1;
            continue;
        }
        out.sql += c;
    }
    return out;
}

std::vector<Value> positionalValues(const ParsedSql& parsed,
                                    const std::map<QString, Value>& named) {
    std::vector<Value> values;
    values.reserve(static_cast<size_t>(parsed.params.size()));
    for (const QString& name : parsed.params) {
        const auto it = named.find(name);
        // A name absent from the map binds a default-constructed Value; map entries that no
        // placeholder names are ignored.
        values.push_back(it == named.end() ? Value() : it->second);
    }
    return values;
}

Cursor::~Cursor() {
    close();
}

void Cursor::close() {
    // A cursor whose statement is already released, or was never set, has nothing to close, so
    // close() may run both explicitly and from the destructor.
    if (!m_statement) return;
    // Holds the attachment's mutex so closing never overlaps a fetch or a statement running on
    // another thread.
    const std::lock_guard lock(*m_inUse);
    Status status;
    try {
        // A successful close releases the result set itself; the interface is still held, and
        // released here, only when close fails.
        if (m_resultSet) m_resultSet->close(&status);
    } catch (const FbException&) {
        if (m_resultSet) m_resultSet->release();
    }
    m_resultSet = nullptr;
    if (m_meta) m_meta->release();
    m_meta = nullptr;
    if (m_statement) m_statement->release();
    m_statement = nullptr;
}

namespace {
// An integer type with a negative scale is a scaled numeric column, for example an INT64 with
// scale -2 for two decimal places; BLOBs count as text whatever their subtype.
FieldType fieldTypeOf(unsigned type, int scale) {
    switch (type) {
        case SQL_VARYING:
        case SQL_TEXT:
        case SQL_BLOB:
            return FieldType::Text;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            return scale < 0 ? FieldType::Decimal : FieldType::Integer;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return FieldType::Double;
        case SQL_TYPE_DATE:
            return FieldType::Date;
        case SQL_TIMESTAMP:
            return FieldType::Timestamp;
        case SQL_TYPE_TIME:
            return FieldType::Time;
        case SQL_BOOLEAN:
            return FieldType::Boolean;
        default:
            return FieldType::Other;
    }
}
}  // namespace

std::vector<FieldType> Cursor::fieldTypes() const {
    std::vector<FieldType> types;
    types.reserve(m_columns.size());
    for (const Column& c : m_columns) types.push_back(fieldTypeOf(c.type, c.scale));
    return types;
}

// Fetches into the cursor's own buffer, which current(), currentIsEmpty() and currentBytes() then
// read.
bool Cursor::next() {
    return fetchInto(m_buffer.data());
}

bool Cursor::fetchInto(unsigned char* row) {
    const std::lock_guard lock(*m_inUse);
    // Without a result set, the cursor came from a statement that ran at once: its one row already
    // sits in m_buffer, is handed out once, and every later call reports the end.
    if (!m_resultSet) {
        if (!m_rowWaiting) return false;
        m_rowWaiting = false;
        if (row != m_buffer.data()) std::copy(m_buffer.begin(), m_buffer.end(), row);
        return true;
    }
    // Fetching is the hottest call: one status per thread, cleared before each fetch, spares
    // an allocation per row (an error's exception carries its own copy of the status).
    static thread_local Status status;
    ThrowStatusWrapper* s = &status;
    // init() clears whatever the previous fetch on this thread left in the shared status.
    s->init();
    try {
        // Any result other than RESULT_OK, including RESULT_NO_DATA at the end, is read as no more
        // rows.
        return m_resultSet->fetchNext(s, row) == IStatus::RESULT_OK;
    } catch (const FbException& e) {
        throw DbError(statusText(e.getStatus()));
    }
}

bool Cursor::fetch(QByteArray& row) {
    if (!next()) return false;
    // The row is rebuilt from empty as an owned byte array, so it stays valid after later fetches;
    // the reserve only preallocates space.
    row.clear();
    row.reserve(static_cast<qsizetype>(m_columns.size()) * 6);
    for (const Column& c : m_columns) packColumn(row, m_buffer.data(), c);
    return true;
}

Value Cursor::current(int column) const {
    return valueIn(m_buffer.data(), column);
}

bool Cursor::currentIsEmpty(int column) const {
    return isEmptyIn(m_buffer.data(), column);
}

bool Cursor::currentBytes(int column, QByteArrayView& bytes) const {
    return bytesIn(m_buffer.data(), column, bytes);
}

Value Cursor::valueIn(const unsigned char* buf, int column) const {
    // Keys and texts straight from the message buffer; other kinds through the packed form.
    const Column& c = m_columns.at(static_cast<size_t>(column));
    // A nonzero null indicator means SQL NULL, returned as a default Value.
    if (*reinterpret_cast<const short*>(buf + c.nullOffset)) return {};
    const unsigned char* p = buf + c.offset;
    if (c.scale == 0 && c.type == SQL_LONG)
        return Value::integer(*reinterpret_cast<const qint32*>(p));
    if (c.scale == 0 && c.type == SQL_INT64)
        return Value::integer(*reinterpret_cast<const qint64*>(p));
    // A VARCHAR holds a 2-byte length followed by that many Windows-1250 bytes.
    if (c.type == SQL_VARYING) {
        const auto len = *reinterpret_cast<const unsigned short*>(p);
        return Value::text(win1250::decode(reinterpret_cast<const char*>(p + 2), len));
    }
    // A CHAR is decoded at its full declared length, trailing padding included.
    if (c.type == SQL_TEXT)
        return Value::text(win1250::decode(reinterpret_cast<const char*>(p), c.length));
    // The stored integer and the negated scale give the decimal: a stored 12345 with scale -2 is
    // passed as 12345 with 2 places.
    if (c.scale < 0 && (c.type == SQL_SHORT || c.type == SQL_LONG || c.type == SQL_INT64)) {
        return Value::decimal(storedInteger(c.type, p), -c.scale);
    }
    if (c.type == SQL_TYPE_DATE)
        return Value::date(fromIscDate(*reinterpret_cast<const ISC_DATE*>(p)));
    // Every other kind (unscaled SMALLINT, doubles, timestamps, times, blobs, booleans) is packed
    // as fetch() would pack it and read back from that one-column row, so both paths give the same
    // Value.
    QByteArray packed;
    packColumn(packed, buf, c);
    return unpack(packed, 0);
}

bool Cursor::isEmptyIn(const unsigned char* buf, int column) const {
    const Column& c = m_columns.at(static_cast<size_t>(column));
    if (*reinterpret_cast<const short*>(buf + c.nullOffset)) return true;
    // Only texts can be empty: a VARCHAR whose length prefix is 0, or a CHAR declared with length
    // 0.
    if (c.type == SQL_VARYING) return *reinterpret_cast<const unsigned short*>(buf + c.offset) == 0;
    if (c.type == SQL_TEXT) return c.length == 0;
    // A blob must be read and decoded in full to tell whether its text is empty.
    if (c.type == SQL_BLOB) return valueIn(buf, column).asText().isEmpty();
    return false;  // numbers and dates always have a text
}

bool Cursor::bytesIn(const unsigned char* buf, int column, QByteArrayView& bytes) const {
    const Column& c = m_columns.at(static_cast<size_t>(column));
    if (*reinterpret_cast<const short*>(buf + c.nullOffset)) return false;
    const auto* p = reinterpret_cast<const char*>(buf + c.offset);
    if (c.type == SQL_VARYING) {
        // The view points into the caller's buffer, so it is valid only while that buffer still
        // holds this row.
        bytes = QByteArrayView(p + 2, *reinterpret_cast<const unsigned short*>(p));
        return true;
    }
    if (c.type == SQL_TEXT) {
        bytes = QByteArrayView(p, static_cast<qsizetype>(c.length));
        return true;
    }
    // Numbers, dates and blobs expose no stored text bytes here, so they report false just as NULL
    // does.
    return false;
}

namespace {
// Holds a Firebird interface and releases it once, on whichever path its holder is left.
struct Release {
    template <class Interface>
    void operator()(Interface* held) const {
        held->release();
    }
};
template <class Interface>
using Held = std::unique_ptr<Interface, Release>;
}  // namespace

// An input message: metadata describing the bound values, and a buffer laid out by that metadata's
// offsets, so the two are used together.
struct Database::Bound {
    Held<IMessageMetadata> meta;
    std::vector<unsigned char> buffer;
};

Database::Database() : m_master(master()) {}

Database::~Database() {
    // detach() rolls back any open transaction and ends the attachment; its exceptions stop here
    // because none may leave a destructor.
    try {
        detach();
    } catch (const std::exception&) {
        // Nothing to tell anyone at destruction.
    }
}

void Database::attach(const QString& path, const QString& user, const QString& password,
                      const QString& charset) {
    const std::lock_guard lock(m_inUse);
    // Ends any earlier attachment first, rolling back its transaction, so one Database holds at
    // most one attachment.
    detach();
    call([&](ThrowStatusWrapper* s) {
        IXpbBuilder* dpb =
            m_master->getUtilInterface()->getXpbBuilder(s, IXpbBuilder::DPB, nullptr, 0);
        // Every string here is UTF-8 (the file name too): the client then converts nothing, so
        // a password with accents logs in whatever the system's locale is.
        dpb->insertTag(s, isc_dpb_utf8_filename);
        dpb->insertString(s, isc_dpb_user_name, user.toUtf8().constData());
        dpb->insertString(s, isc_dpb_password, password.toUtf8().constData());
        dpb->insertString(s, isc_dpb_lc_ctype, charset.toUtf8().constData());
        dpb->insertInt(s, isc_dpb_sql_dialect, dialect);
        // The provider is kept across attachments until detach() releases it.
        if (!m_provider) m_provider = m_master->getDispatcher();
        // The parameter block is disposed of on every way out of the attach call: success, a
        // sorted error, or any other throw.
        try {
            m_attachment = m_provider->attachDatabase(s, path.toUtf8().constData(),
                                                      dpb->getBufferLength(s), dpb->getBuffer(s));
        } catch (const FbException& e) {
            dpb->dispose();
            // Errors are sorted by what the status vector holds: a missing file becomes
            // DatabaseMissing, a refused login LoginRefused, and anything else is rethrown as
            // FbException for call() to turn into DbError.
            if (namesMissingFile(e.getStatus())) throw DatabaseMissing(statusText(e.getStatus()));
            if (refusesLogin(e.getStatus())) throw LoginRefused(statusText(e.getStatus()));
            throw;
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
    });
}

void Database::createByStatement(const QString& statement) {
    const QByteArray text = statement.toUtf8();
    call([&](ThrowStatusWrapper* s) {
        FB_BOOLEAN creates = FB_FALSE;
        // executeCreateDatabase runs the statement text itself and sets creates only when the text
        // was a database creation; anything else is refused with a DbError.
        IAttachment* created = master()->getUtilInterface()->executeCreateDatabase(
            s, static_cast<unsigned>(text.size()), text.constData(), dialect, &creates);
        if (!creates || !created)
            throw DbError(QStringLiteral("Nem adatbázist létrehozó utasítás."));
        // The new attachment is detached at once; the database file stays behind for attach() to
        // open.
        created->detach(s);
    });
}

void Database::detach() {
    const std::lock_guard lock(m_inUse);
    // An open transaction is rolled back, not committed, before the attachment ends.
    if (m_transaction) endTransaction(false);
    if (m_attachment) {
        IAttachment* a = m_attachment;
        // The member is cleared before detaching, so a failed detach leaves the Database
        // unattached instead of holding an interface released just below.
        m_attachment = nullptr;
        try {
            call([&](ThrowStatusWrapper* s) { a->detach(s); });
        } catch (const DbError&) {
            a->release();
            throw;
        }
    }
    if (m_provider) {
        // Releasing the provider makes the next attach() fetch the dispatcher again.
        m_provider->release();
        m_provider = nullptr;
    }
}

void Database::dropDatabase() {
    const std::lock_guard lock(m_inUse);
    if (!m_attachment) throw DbError(QStringLiteral("Nincs adatbázis kapcsolat."));
    // The transaction must end before the drop, and it is rolled back.
    if (m_transaction) endTransaction(false);
    call([&](ThrowStatusWrapper* s) { m_attachment->dropDatabase(s); });
    // A dropped database's attachment has released itself.
    m_attachment = nullptr;
}

void Database::startTransaction() {
    const std::lock_guard lock(m_inUse);
    // A running transaction is kept, so prepare() can call this before every statement.
    if (m_transaction) return;
    if (!m_attachment) throw DbError(QStringLiteral("Nincs adatbázis kapcsolat."));
    // Read committed, reading the latest committed record version, failing at once on a lock
    // conflict instead of waiting, with writes allowed.
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_nowait, isc_tpb_write};
    m_transaction = call(
        [&](ThrowStatusWrapper* s) { return m_attachment->startTransaction(s, sizeof tpb, tpb); });
}

void Database::commit() {
    const std::lock_guard lock(m_inUse);
    endTransaction(true);
}

void Database::commitRetaining() {
    const std::lock_guard lock(m_inUse);
    if (!m_transaction) return;
    call([&](ThrowStatusWrapper* s) { m_transaction->commitRetaining(s); });
}

void Database::rollback() {
    const std::lock_guard lock(m_inUse);
    endTransaction(false);
}

void Database::endTransaction(bool commit) {
    if (!m_transaction) return;
    // The handler runs before commit or rollback, while the transaction is still alive, so cursors
    // tied to it close against a live transaction.
    if (m_onTransactionEnd) m_onTransactionEnd();
    if (commit) {
        // A failed commit throws before m_transaction is cleared, so the transaction stays current
        // and a later rollback can still end it.
        call([&](ThrowStatusWrapper* s) { m_transaction->commit(s); });
    } else {
        ITransaction* t = m_transaction;
        try {
            call([&](ThrowStatusWrapper* s) { t->rollback(s); });
        } catch (const DbError&) {
            // After a failed rollback the interface is released and forgotten, so the Database
            // holds no transaction when the error goes on.
            t->release();
            m_transaction = nullptr;
            throw;
        }
    }
    m_transaction = nullptr;
}

IStatement* Database::prepare(const QString& sql) {
    // Every statement runs in the one transaction, started here when none is open; its text
    // reaches the engine as Windows-1250 bytes, with "?" placeholders only.
    startTransaction();
    const QByteArray text = win1250::encode(sql);
    return call([&](ThrowStatusWrapper* s) {
        // PREPARE_PREFETCH_METADATA fetches the statement's input and output metadata together
        // with the prepare, and bind(), open() and describe() read it next.
        return m_attachment->prepare(s, m_transaction, static_cast<unsigned>(text.size()),
                                     text.constData(), dialect,
                                     IStatement::PREPARE_PREFETCH_METADATA);
    });
}

Database::Bound Database::bind(IStatement* statement, const std::vector<Value>& params) {
    Bound bound;
    call([&](ThrowStatusWrapper* s) {
        // The statement's own input metadata supplies only the parameter count and a builder; each
        // parameter's type is then set from the kind of the value given.
        Held<IMessageMetadata> in(statement->getInputMetadata(s));
        const unsigned count = in->getCount(s);
        if (count != params.size()) {
            throw DbError(
                QStringLiteral("A paraméterek száma (%1) nem egyezik az utasításéval (%2).")
                    .arg(params.size())
                    .arg(count));
        }
        Held<IMetadataBuilder> builder(in->getBuilder(s));
        // The statement's metadata is released early, since only the builder is needed from here
        // on.
        in.reset();
        std::vector<QByteArray> texts(count);
        for (unsigned i = 0; i < count; ++i) {
            const Value& v = params[i];
            switch (v.kind()) {
                case Value::Kind::Null:
                case Value::Kind::Text: {
                    // NULL is declared as a VARCHAR too; texts are encoded once here, and the
                    // bytes are reused when the buffer is filled below.
                    bool ok = true;
                    texts[i] = win1250::encode(v.asText(), &ok);
                    // A character with no Windows-1250 form fails the whole bind with
                    // ConversionError before anything runs.
                    if (!ok) {
                        throw ConversionError(
                            QStringLiteral(
                                "A(z) '%1' szöveg olyan karaktert tartalmaz, amely nem tárolható.")
                                .arg(v.asText()));
                    }
                    builder->setType(s, i, SQL_VARYING);
                    // The declared length is the text's exact byte count, at least 1, so an empty
                    // or NULL text still gets a valid length; for example, "abc" is declared
                    // VARCHAR(3).
                    builder->setLength(
                        s, i, static_cast<unsigned>(std::max<qsizetype>(texts[i].size(), 1)));
                    builder->setCharSet(s, i, win1250CharsetId);
                    builder->setScale(s, i, 0);
                    break;
                }
                case Value::Kind::Integer:
                    builder->setType(s, i, SQL_INT64);
                    builder->setLength(s, i, 8);
                    builder->setScale(s, i, 0);
                    break;
                case Value::Kind::Decimal:
                    builder->setType(s, i, SQL_INT64);
                    builder->setLength(s, i, 8);
                    // A decimal binds as an INT64 carrying its scale: a value with 2 places is
                    // declared with scale -2 and written below as v.scaled().
                    builder->setScale(s, i, -v.scale());
                    break;
                case Value::Kind::Double:
                    builder->setType(s, i, SQL_DOUBLE);
                    builder->setLength(s, i, 8);
                    builder->setScale(s, i, 0);
                    break;
                case Value::Kind::Date:
                    builder->setType(s, i, SQL_TYPE_DATE);
                    builder->setLength(s, i, sizeof(ISC_DATE));
                    builder->setScale(s, i, 0);
                    break;
                case Value::Kind::Timestamp:
                    builder->setType(s, i, SQL_TIMESTAMP);
                    builder->setLength(s, i, sizeof(ISC_TIMESTAMP));
                    builder->setScale(s, i, 0);
                    break;
            }
        }
        // Offsets and the message length are known only once the metadata is built, which is why
        // the buffer is filled in a second pass.
        bound.meta.reset(builder->getMetadata(s));
        builder.reset();
        // The buffer starts zeroed, so a NULL parameter's data bytes are all zero.
        bound.buffer.assign(bound.meta->getMessageLength(s), 0);
        IUtil* util = m_master->getUtilInterface();
        for (unsigned i = 0; i < count; ++i) {
            const Value& v = params[i];
            unsigned char* p = bound.buffer.data() + bound.meta->getOffset(s, i);
            *reinterpret_cast<short*>(bound.buffer.data() + bound.meta->getNullOffset(s, i)) =
                v.isNull() ? -1 : 0;
            switch (v.kind()) {
                case Value::Kind::Null:
                    break;
                case Value::Kind::Text: {
                    // A text value is written as its 2-byte length followed by its bytes, matching
                    // the length declared in the first pass.
                    const auto len = static_cast<unsigned short>(texts[i].size());
                    std::memcpy(p, &len, 2);
                    std::memcpy(p + 2, texts[i].constData(), len);
                    break;
                }
                case Value::Kind::Integer:
                case Value::Kind::Decimal: {
                    const qint64 x = v.kind() == Value::Kind::Integer ? v.asInteger() : v.scaled();
                    std::memcpy(p, &x, 8);
                    break;
                }
                case Value::Kind::Double: {
                    const double x = v.asDouble();
                    std::memcpy(p, &x, 8);
                    break;
                }
                case Value::Kind::Date: {
                    const QDate d = v.asDate();
                    const ISC_DATE x = util->encodeDate(static_cast<unsigned>(d.year()),
                                                        static_cast<unsigned>(d.month()),
                                                        static_cast<unsigned>(d.day()));
                    std::memcpy(p, &x, sizeof x);
                    break;
                }
                case Value::Kind::Timestamp: {
                    // A timestamp arrives as text and is parsed with the pattern yyyy.MM.dd
                    // hh:mm:ss; whole seconds are the finest part kept, since the fraction is
                    // encoded as 0.
                    const QDateTime t =
                        QDateTime::fromString(v.asText(), QStringLiteral("yyyy.MM.dd hh:mm:ss"));
                    ISC_TIMESTAMP x;
                    x.timestamp_date = util->encodeDate(static_cast<unsigned>(t.date().year()),
                                                        static_cast<unsigned>(t.date().month()),
                                                        static_cast<unsigned>(t.date().day()));
                    x.timestamp_time =
                        util->encodeTime(static_cast<unsigned>(t.time().hour()),
                                         static_cast<unsigned>(t.time().minute()),
                                         static_cast<unsigned>(t.time().second()), 0);
                    std::memcpy(p, &x, sizeof x);
                    break;
                }
            }
        }
    });
    return bound;
}

int Database::execute(const QString& sql, const std::vector<Value>& params) {
    const std::lock_guard lock(m_inUse);
    // Held releases the statement on every path out of this call; prepare() has already started
    // the transaction.
    const Held<IStatement> statement(prepare(sql));
    Bound bound = bind(statement.get(), params);
    return call([&](ThrowStatusWrapper* s) {
        // A SELECT given to execute() is opened, closed at once and counts as 0 rows; any other
        // statement returns the engine's affected-record count.
        if (statement->getFlags(s) & IStatement::FLAG_HAS_CURSOR) {
            Held<IResultSet> rows(statement->openCursor(s, m_transaction, bound.meta.get(),
                                                        bound.buffer.data(), nullptr, 0));
            rows->close(s);
            (void)rows.release();  // a closed result set has released itself
            return 0;
        }
        statement->execute(s, m_transaction, bound.meta.get(), bound.buffer.data(), nullptr,
                           nullptr);
        return static_cast<int>(statement->getAffectedRecords(s));
    });
}

int Database::executeEach(const QString& sql, const std::vector<std::vector<Value>>& rows) {
    const std::lock_guard lock(m_inUse);
    const Held<IStatement> statement(prepare(sql));
    int touched = 0;
    for (const std::vector<Value>& params : rows) {
        // Prepared once, but each row is bound afresh, because text lengths, and with them the
        // input metadata, can differ from row to row.
        Bound bound = bind(statement.get(), params);
        // Sums the affected records of each run; an error stops the loop at that row, and the
        // earlier rows' changes stay in the open transaction.
        touched += call([&](ThrowStatusWrapper* s) {
            statement->execute(s, m_transaction, bound.meta.get(), bound.buffer.data(), nullptr,
                               nullptr);
            return static_cast<int>(statement->getAffectedRecords(s));
        });
    }
    return touched;
}

Value Database::firstValue(const QString& sql, const std::vector<Value>& params) {
    // firstValue takes no lock itself; open() and each next() take the mutex in turn.
    const std::unique_ptr<Cursor> cursor = open(sql, params);
    if (!cursor->next()) return {};
    Value first = cursor->current(0);
    // The rest is read to its end: a result left half-read holds the statement.
    while (cursor->next()) {
    }
    return first;
}

Database::Description Database::describe(const QString& sql) {
    const std::lock_guard lock(m_inUse);
    const Held<IStatement> statement(prepare(sql));
    Description description;
    call([&](ThrowStatusWrapper* s) {
        // Output metadata is read after the prepare alone: each column's alias, decoded as Latin-1
        // and trimmed of padding, and its kind.
        const Held<IMessageMetadata> out(statement->getOutputMetadata(s));
        const unsigned count = out->getCount(s);
        for (unsigned i = 0; i < count; ++i) {
            description.fieldNames << QString::fromLatin1(out->getAlias(s, i)).trimmed();
            description.fieldTypes.push_back(fieldTypeOf(out->getType(s, i), out->getScale(s, i)));
        }
        // Passing false asks for the plan without its detailed form; a missing plan becomes an
        // empty string.
        const char* plan = statement->getPlan(s, false);
        description.plan = plan ? QString::fromLatin1(plan) : QString();
    });
    return description;
}

std::unique_ptr<Cursor> Database::open(const QString& sql, const std::vector<Value>& params) {
    const std::lock_guard lock(m_inUse);
    // The lock is held until the cursor is set up; because the mutex is recursive, prepare(),
    // startTransaction() and the cursor can take it again on this thread.
    IStatement* statement = prepare(sql);
    std::unique_ptr<Cursor> cursor(new Cursor);
    // From here the cursor owns the statement: if binding or opening throws, the cursor's
    // destructor closes and releases whatever it already holds.
    cursor->m_inUse = &m_inUse;
    cursor->m_statement = statement;
    Bound bound = bind(statement, params);
    call([&](ThrowStatusWrapper* s) {
        const bool hasCursor = statement->getFlags(s) & IStatement::FLAG_HAS_CURSOR;
        IMessageMetadata* out = statement->getOutputMetadata(s);
        // Stored before the checks below, so a throw still releases the metadata along with the
        // cursor.
        cursor->m_meta = out;
        const unsigned count = out->getCount(s);
        // A statement with neither a cursor nor output columns, such as a plain UPDATE, has
        // nothing to read and is refused; execute() runs those.
        if (!hasCursor && count == 0)
            throw DbError(QStringLiteral("Az utasítás nem ad vissza adatsort."));
        cursor->m_columns.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            Cursor::Column& c = cursor->m_columns[i];
            c.type = out->getType(s, i);
            c.scale = out->getScale(s, i);
            c.offset = out->getOffset(s, i);
            // valueIn(), isEmptyIn() and bytesIn() index a row buffer by these offsets.
            c.nullOffset = out->getNullOffset(s, i);
            c.length = out->getLength(s, i);
            c.subType = out->getSubType(s, i);
            const char* alias = out->getAlias(s, i);
            cursor->m_names << QString::fromLatin1(alias).trimmed();
        }
        // The buffer is one output message long, which rowSize() reports to callers of
        // fetchInto().
        cursor->m_buffer.assign(out->getMessageLength(s), 0);
        if (hasCursor) {
            // The result set fetches into messages laid out by out, the same metadata the buffer
            // was sized from.
            cursor->m_resultSet = statement->openCursor(s, m_transaction, bound.meta.get(),
                                                        bound.buffer.data(), out, 0);
        } else {
            // A statement with one output row (INSERT … RETURNING): the row is there at once.
            statement->execute(s, m_transaction, bound.meta.get(), bound.buffer.data(), out,
                               cursor->m_buffer.data());
            // Lets the first fetch hand out this row without asking the engine, since there is no
            // result set.
            cursor->m_rowWaiting = true;
        }
    });
    return cursor;
}
