/*
 * Reads archive entries within ZipCaps bounds. checkEntries refuses an archive with too many
 * entries or any unsafe name before anything is unpacked. read streams one entry in 64 KiB blocks,
 * counting its size and a running total, and stops as soon as either passes its cap. readAll
 * gathers an entry into bytes through read. Failures leave their reason in m_error and answer
 * false; checkEntries answers -1.
 */
#include "protocols/ZipLimits.h"

#include "protocols/ZipKit.h"

#include <QByteArray>
#include "protocols/ZipLibrary.h"

namespace controls {

namespace {
// Shifting by 20 rounds down to whole mebibytes: 4 GiB (4 << 30) gives "4096 MB".
QString wholeMegabytes(qint64 bytes) { return QString::number(bytes >> 20) + QStringLiteral(" MB"); }
} // namespace

bool CappedZipReader::fail(const QString& text)
{
    m_error = text;
    return false;
}

QString CappedZipReader::name(uint64_t index) const
{
    const char* raw = controls::libzip::api().zip_get_name(m_zip, index, ZIP_FL_ENC_GUESS);
    return raw ? QString::fromUtf8(raw) : QString();
}

qint64 CappedZipReader::checkEntries()
{
    const zip_int64_t n = controls::libzip::api().zip_get_num_entries(m_zip, 0);
    // A negative count means libzip could not count the entries, and it is refused like too many.
    if (n < 0 || n > m_caps.entries) {
        fail(QStringLiteral("The archive holds more than %1 entries").arg(m_caps.entries));
        return -1;
    }
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString entry = name(uint64_t(i));
        if (!isSafeEntryName(entry)) {
            fail(QStringLiteral("Unsafe name in archive: ") + entry);
            return -1;
        }
    }
    return n;
}

bool CappedZipReader::read(uint64_t index, const std::function<bool(const char*, qint64)>& sink)
{
    zip_file_t* f = controls::libzip::api().zip_fopen_index(m_zip, index, 0);
    if (!f)
        return fail(name(index) + QStringLiteral(": ") + QString::fromUtf8(controls::libzip::api().zip_strerror(m_zip)));
    char buffer[64 * 1024];
    qint64 size = 0;
    zip_int64_t got = 0;
    while ((got = controls::libzip::api().zip_fread(f, buffer, sizeof buffer)) > 0) {
        size += got;
        // m_total is never reset here, so the total cap spans every entry this reader reads.
        m_total += got;
        // Both caps are checked before the block reaches the sink, so no block that passes a cap
        // is handed on.
        if (size > m_caps.entrySize) {
            controls::libzip::api().zip_fclose(f);
            return fail(name(index) + QStringLiteral(": An entry larger than ") + wholeMegabytes(m_caps.entrySize));
        }
        if (m_total > m_caps.total) {
            controls::libzip::api().zip_fclose(f);
            return fail(QStringLiteral("The archive unpacks to more than ") + wholeMegabytes(m_caps.total));
        }
        if (!sink(buffer, got)) {
            controls::libzip::api().zip_fclose(f);
            return false;
        }
    }
    // The reason is read from the open file before zip_fclose, which releases it.
    if (got < 0) {
        const QString why = name(index) + QStringLiteral(": ") + QString::fromUtf8(controls::libzip::api().zip_file_strerror(f));
        controls::libzip::api().zip_fclose(f);
        return fail(why);
    }
    controls::libzip::api().zip_fclose(f);
    return true;
}

bool CappedZipReader::readAll(uint64_t index, QByteArray* out)
{
    out->clear();
    return read(index, [out](const char* data, qint64 size) {
        out->append(data, qsizetype(size));
        return true;
    });
}

} // namespace controls
