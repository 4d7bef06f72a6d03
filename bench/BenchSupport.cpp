/*
 * Builds benchmark registers of generated members on first request and keeps them in a cache
 * folder, keyed by member count, photo size and a contents version. It also measures runs, in a
 * forked child on Linux, and summarises their samples. registerFolder builds through build, which
 * fills the store's own schema with rows from member and, where photos are asked for, from
 * framePhoto; all of these draw from one seeded Random, so a key names the same contents each
 * time. measure wraps a run with memory and CPU readings from statusKb and cpuMilliseconds,
 * repeated calls it once per sample, and summarise reduces each figure to median, min and max.
 * parseOptions and parseCount read the command line the bench programs share.
 */
#include "BenchSupport.h"

#include "imaging/JpegCodec.h"
#include "store/Errors.h"
#include "store/RegisterFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace bench {

// This is one of the given names in kGiven, so the pattern statement finds generated members whose
// name contains it.
const char *const kPatternWord = "伟";

namespace {

// Bumped whenever the generated contents change, so that old registers are not reused.
constexpr int kRegisterVersion = 4;

// A small, fast generator: the same register every time.
struct Random {
    // The whole generator state. Each next() advances it by a fixed step, so a given seed always
    // yields the same sequence.
    unsigned long long state;
    unsigned long long next()
    {
        // The state moves by a constant step and the result is mixed by xor-shifts and
        // multiplications, so consecutive outputs look unrelated while the state itself stays a
        // simple counter.
        unsigned long long z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Reduces a 64-bit output modulo n, giving 0 to n-1: below(10) gives a digit, and below(3) ==
    // 0 holds about one time in three.
    int below(int n) { return int(next() % unsigned(n)); }
    // Takes the array size from its type, so entries can be added to any list below without
    // keeping a count.
    template <size_t N>
    const char *pick(const char *const (&items)[N]) { return items[below(int(N))]; }
    // A string of n random decimal digits. n == 0 gives an empty string, which the QQ number
    // relies on for its optional tail.
    std::string digits(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += char('0' + below(10));
        return s;
    }
};

// Two surnames have two characters, so with one or two given parts a name runs from two to six
// characters.
const char *const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱",
                                 "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯",
                                 "邓", "曹", "彭", "曾", "肖", "田", "董", "袁", "潘", "于", "蒋", "蔡", "欧阳", "司马"};
const char *const kGiven[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰",
                              "娟", "涛", "明", "超", "秀兰", "霞", "平", "刚", "桂英", "华", "建国", "志强", "文",
                              "海燕", "婷", "玉兰", "辉", "鹏", "晓东", "子涵", "雨萱", "浩然", "梓轩", "欣怡",
                              "宇航", "佳琪", "俊杰", "思远", "春梅", "国庆", "丹", "亮", "琳", "斌"};
// Province, city and district. kAreaCodes and kPostCodes are indexed by the same place number, so
// the three lists must keep the same order and length, twelve each.
const char *const kPlaces[][3] = {
    {"广东省", "广州市", "天河区"}, {"广东省", "深圳市", "南山区"}, {"北京市", "北京市", "海淀区"},
    {"北京市", "北京市", "朝阳区"}, {"上海市", "上海市", "浦东新区"}, {"上海市", "上海市", "徐汇区"},
    {"浙江省", "杭州市", "西湖区"}, {"江苏省", "南京市", "鼓楼区"}, {"四川省", "成都市", "武侯区"},
    {"湖北省", "武汉市", "洪山区"}, {"陕西省", "西安市", "雁塔区"}, {"山东省", "青岛市", "市南区"},
};
const char *const kAreaCodes[] = {"020", "0755", "010", "010", "021", "021", "0571", "025", "028", "027", "029", "0532"};
const char *const kPostCodes[] = {"510620", "518057", "100080", "100020", "200120", "200030",
                                  "310013", "210008", "610041", "430074", "710061", "266001"};
const char *const kRoads[] = {"体育西路", "科技园南路", "中关村大街", "建国路", "世纪大道", "漕溪北路", "文三路",
                              "中山北路", "人民南路", "珞喻路", "长安南路", "香港中路", "解放大道", "和平里东街"};
const char *const kFirmWords[] = {"华信", "恒通", "金鼎", "宏达", "新世纪", "东方", "远景", "长城", "鑫源", "瑞丰"};
const char *const kTrades[] = {"电子科技", "贸易", "建筑工程", "文化传播", "物流", "医药", "软件", "食品", "教育咨询"};
const char *const kFirmKinds[] = {"有限公司", "股份有限公司", "有限责任公司"};
const char *const kOthers[] = {"第一人民医院", "实验中学", "税务局", "师范大学", "图书馆", "人民法院"};
const char *const kNickStarts[] = {"小", "阿", "老"};
const char *const kNickWords[] = {"开心果", "大熊", "糖糖", "阳光", "飞鱼", "豆豆", "木木", "石头", "跳跳"};
const char *const kMailHosts[] = {"@qq.com", "@163.com", "@126.com", "@sina.com", "@gmail.com", "@139.com"};
// Mail names are two of these syllables followed by a year.
const char *const kPinyin[] = {"wang", "li", "zhang", "liu", "chen", "yang", "huang", "zhao", "wu", "zhou",
                               "wei", "fang", "na", "min", "jing", "li", "qiang", "lei", "jun", "yang"};

// One member's eleven text columns, in the table's order after ID.
std::vector<std::string> member(Random &r)
{
    // One place index is shared by the address, the home phone's area code, the employer's city
    // and the post code, so a member's fields agree with each other.
    const int place = r.below(int(std::size(kPlaces)));
    std::string name = std::string(r.pick(kSurnames)) + r.pick(kGiven);
    // About one name in three gets a second given part, e.g. 王 + 伟 + 芳.
    if (r.below(3) == 0)
        name += r.pick(kGiven);
    // A number from 10000 to 99999 followed by zero to five more digits, so QQ numbers have five
    // to ten digits. One mail in three reuses it.
    const std::string qq = std::to_string(10000 + r.below(90000)) + r.digits(r.below(6));
    std::string mail;
    if (r.below(3) == 0)
        mail = qq + "@qq.com";
    else
        mail = std::string(r.pick(kPinyin)) + r.pick(kPinyin) + std::to_string(1950 + r.below(60)) + r.pick(kMailHosts);
    // An employer starts with the place's city. One in four is then a public body; the rest are
    // firms built from a word, a trade and a kind, e.g. 深圳市恒通物流有限公司.
    std::string employer = kPlaces[place][1];
    employer += r.below(4) == 0 ? std::string(r.pick(kOthers))
                                : std::string(r.pick(kFirmWords)) + r.pick(kTrades) + r.pick(kFirmKinds);
    char birthday[16];
    // Years run from 1940 to 2005 and days only up to 28, so every generated date exists. The
    // 16-byte buffer holds the ten characters of YYYY-MM-DD.
    std::snprintf(birthday, sizeof birthday, "%d-%02d-%02d", 1940 + r.below(66), 1 + r.below(12), 1 + r.below(28));
    // The province is left out where it equals the city, so 北京市北京市海淀区 becomes 北京市海淀区, while
    // 广东省广州市天河区 keeps all three parts. Road, number, building and a room such as 1203室 follow.
    const std::string address = std::string(kPlaces[place][0] == std::string(kPlaces[place][1]) ? "" : kPlaces[place][0])
                              + kPlaces[place][1] + kPlaces[place][2] + r.pick(kRoads) + std::to_string(1 + r.below(999))
                              + "号" + std::to_string(1 + r.below(30)) + "栋" + std::to_string(1 + r.below(30))
                              + "0" + std::to_string(1 + r.below(8)) + "室";
    // Half of the nicknames are a prefix plus a given name, such as 小伟; the other half are a stock
    // nickname.
    const std::string nickname =
        r.below(2) ? std::string(r.pick(kNickStarts)) + r.pick(kGiven) : std::string(r.pick(kNickWords));
    // Brace initialisation evaluates these elements left to right. The order must match the
    // INSERT's column list in build. The home phone is an area code, a dash, a digit from 2 to 9
    // and seven more digits; the mobile has eleven digits starting 13 to 19.
    return {name,
            r.below(2) ? "男" : "女",
            birthday,
            address,
            std::string(kAreaCodes[place]) + "-" + std::to_string(2 + r.below(8)) + r.digits(7),
            employer,
            "1" + std::to_string(3 + r.below(7)) + r.digits(9),
            mail,
            qq,
            nickname,
            kPostCodes[place]};
}

// Treats OK, DONE and ROW as success, so it can wrap both sqlite3_exec and sqlite3_step. Any other
// code prints SQLite's message, or the generic text for the code when there is no connection, and
// ends the process with status 2.
void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "building the register, %s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        std::exit(2);
    }
}

// Turns `photo` (random bytes) into a JPEG stream of the same size: start of
// image, comment segments holding the random bytes, then the rest of a tiny
// real picture. A size too small for that gets the tiny picture alone.
void framePhoto(std::string &photo)
{
    // Built once, on the first call: a 16 x 16 single-colour picture compressed at quality 90,
    // whose segments follow the padding.
    static const QByteArray tiny = [] {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(qRgb(200, 120, 40));
        return imaging::jpeg::compress(image, 90);
    }();
    const qsizetype tail = tiny.size() - 2; // without its start of image
    // These are the bytes left for comment segments once the start marker and the tiny tail are
    // placed. Keeping 2 + padding + tail == photo.size() puts the tail exactly at the end. If tiny
    // were 300 bytes and photo 20480, tail would be 298 and padding 20180, a single segment.
    qsizetype padding = qsizetype(photo.size()) - 2 - tail;
    // A segment needs four bytes for its marker and length. With less room the photo becomes the
    // tiny picture alone, and its size no longer matches the request.
    if (padding < 4) {
        photo.assign(tiny.constData(), size_t(tiny.size()));
        return;
    }
    size_t at = 0;
    photo[at++] = char(0xFF), photo[at++] = char(0xD8);
    while (padding > 0) {
        // A JPEG segment length counts its own two bytes and fits in 16 bits, so one segment takes
        // at most 65535 bytes plus the two marker bytes.
        qsizetype segment = std::min<qsizetype>(padding, 65535 + 2);
        // Example: a padding of 65540 gives a first segment of 65537 and leaves 3, too few for a
        // segment. Taking 4 off makes it 65533 and leaves 7 for a last segment with length 5.
        if (padding - segment > 0 && padding - segment < 4)
            segment -= 4; // leave room for one more whole segment
        const int length = int(segment - 2);
        // The bytes 0xFF 0xFE open a comment segment, and the length is written high byte first.
        // Only these four bytes are overwritten; the random bytes after them stay as the comment's
        // contents.
        photo[at] = char(0xFF), photo[at + 1] = char(0xFE);
        photo[at + 2] = char(length >> 8), photo[at + 3] = char(length);
        at += size_t(segment);
        padding -= segment;
    }
    // The tiny picture, without its own start marker, fills the last tail bytes, so the stream
    // ends with all of a real picture after its start.
    std::memcpy(photo.data() + at, tiny.constData() + 2, size_t(tail));
}

void build(const QString &path, long long members, int photoBytes)
{
    // A store::Error thrown while making the register reaches the catch in registerFolder.
    store::createRegister(path); // the program's own schema, in WAL mode
    sqlite3 *db = nullptr;
    check(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), "open");
    // Synchronous writes are off and one transaction surrounds every insert, so rows are written
    // without a sync each. The folder is renamed into the cache only after COMMIT.
    check(db, sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), "begin");
    sqlite3_stmt *insert = nullptr;
    check(db,
          sqlite3_prepare_v2(db,
                             "INSERT INTO Contact (姓名, 性别, 生日, 住址, 家庭电话, 工作单位, 移动电话, 电子邮件, QQ, "
                             "昵称, 邮政编码, 照片) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                             -1, &insert, nullptr),
          "prepare");
    // A fixed seed, so a given member count yields the same rows on every build. Without photos,
    // member is the only user of r, so the first 10000 rows of a 100k register equal the 10k
    // register. With photos the photo bytes also draw from r, and that no longer holds.
    Random r{20260101};
    // One buffer is reused for every photo.
    std::string photo(size_t(photoBytes), '\0');
    for (long long i = 0; i < members; ++i) {
        const std::vector<std::string> texts = member(r);
        // Parameters 1 to 11 are the texts in member's order. SQLITE_TRANSIENT makes SQLite copy
        // them, because texts is replaced on the next pass.
        for (int c = 0; c < 11; ++c)
            sqlite3_bind_text(insert, c + 1, texts[size_t(c)].c_str(), int(texts[size_t(c)].size()), SQLITE_TRANSIENT);
        if (photoBytes > 0) {
            // A real (tiny) JPEG, so that the photo box can read its header,
            // padded with comments of incompressible bytes; every photo differs.
            photo.resize(size_t(photoBytes));
            // Only whole 8-byte words are filled; the last size % 8 bytes keep what the buffer
            // held before.
            for (size_t b = 0; b + 8 <= photo.size(); b += 8) {
                const unsigned long long word = r.next();
                std::memcpy(&photo[b], &word, 8);
            }
            framePhoto(photo);
            // SQLITE_STATIC is enough here, because photo stays unchanged until sqlite3_step below
            // has run.
            sqlite3_bind_blob(insert, 12, photo.data(), int(photo.size()), SQLITE_STATIC);
        } else {
            sqlite3_bind_null(insert, 12);
        }
        check(db, sqlite3_step(insert), "insert");
        // Reset keeps the bindings and makes the statement ready for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Commits, then moves the log's pages into Contact.db and empties the log, so the file holds
    // every row on its own before it is renamed and reused.
    check(db, sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), "commit");
    sqlite3_close_v2(db);
}

} // namespace

QString cacheRoot()
{
    // A non-empty environment value wins. cleanPath removes trailing or doubled separators, so the
    // key appends cleanly.
    const QByteArray configured = qgetenv("MEMBER_REGISTER_BENCH_CACHE");
    if (!configured.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(configured));
    // Falls back to the temporary folder when the platform has no writable cache location.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/member-register-bench");
}

QString registerFolder(long long members, int photoBytes)
{
    // For example, 100000 members with 20480-byte photos give contact-100000-photo-20480-v4.
    // Raising kRegisterVersion changes every key, so old registers are ignored.
    const QString key = QStringLiteral("contact-%1-photo-%2-v%3").arg(members).arg(photoBytes).arg(kRegisterVersion);
    const QString folder = cacheRoot() + QLatin1Char('/') + key;
    // Only a complete register is renamed to this folder, so the database file's presence means a
    // finished build.
    if (QFile::exists(folder + QStringLiteral("/data/Contact.db")))
        return folder;
    // The build happens under a name carrying this process's id, so two runs building the same
    // register at once do not write into one folder. A leftover from an earlier run with the same
    // id is removed first.
    const QString building = folder + QStringLiteral(".building-%1").arg(QCoreApplication::applicationPid());
    QDir(building).removeRecursively();
    if (!QDir().mkpath(building + QStringLiteral("/data"))) {
        std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(building));
        std::exit(2);
    }
    std::fprintf(stderr, "building a register of %lld members (photo %d bytes) in %s ...\n", members, photoBytes,
                 qPrintable(folder));
    const long long start = nowNs();
    // A store::Error from building ends the process here; SQLite failures end it inside check.
    try {
        build(building + QStringLiteral("/data/Contact.db"), members, photoBytes);
    } catch (const store::Error &e) {
        std::fprintf(stderr, "building the register: %s\n", e.what());
        std::exit(2);
    }
    // Another run may have finished the same register meanwhile: keep that one.
    if (!QDir().rename(building, folder))
        QDir(building).removeRecursively();
    // millisecondsSince gives milliseconds; dividing by 1000 prints seconds, e.g. 83512.4 ms as
    // 83.5 s.
    std::fprintf(stderr, "built in %.1f s\n", millisecondsSince(start) / 1000);
    return folder;
}

QString registerFile(long long members, int photoBytes)
{
    // Builds the register if needed, as registerFolder does.
    return registerFolder(members, photoBytes) + QStringLiteral("/data/Contact.db");
}

// The statement as the store sends it to SQLite: large objects of the table
// replaced by their lengths, the statement itself unchanged inside.
QString statementAsSent(const QString &path, const QString &statement)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *info = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA table_info(Contact)", -1, &info, nullptr);
    QStringList columns;
    while (sqlite3_step(info) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 1)));
        const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 2)));
        const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
        // Names are double-quoted so they are used as identifiers. A column declared LONGBINARY is
        // replaced by its length.
        columns << (type == QLatin1String("LONGBINARY") ? QStringLiteral("length(%1)").arg(quoted) : quoted);
    }
    sqlite3_finalize(info);
    sqlite3_close_v2(db);
    // Gives SELECT <columns> FROM (<statement>\n), so the statement must return Contact's columns.
    // The newline ends any trailing -- comment in the statement before the closing parenthesis.
    return QStringLiteral("SELECT %1 FROM (%2\n)").arg(columns.join(QLatin1Char(',')), statement.trimmed());
}

// The SQLite C library alone: prepare and step over every row, looking at every column.
Run stepWithSqlite(const QString &path, const QString &statement, const QString &pragmas)
{
    Run r;
    const long long start = nowNs();
    sqlite3 *db = nullptr;
    // Opened as the store opens its connection: no locking between threads.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (!pragmas.isEmpty())
        sqlite3_exec(db, pragmas.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = statement.toUtf8();
    // On failure ok stays false and ms 0, and SQLite's message is copied, cut to fit error.
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        std::snprintf(r.error, sizeof r.error, "%s", sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return r;
    }
    const int columns = sqlite3_column_count(stmt);
    unsigned long long checksum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // The cheapest way SQLite offers to look at a value.
            sqlite3_value *value = sqlite3_column_value(stmt, c);
            // Each value is read in its stored type, so no conversion is paid. The checksum only
            // makes every value's contents be fetched.
            switch (sqlite3_value_type(value)) {
            case SQLITE_INTEGER:
                checksum += static_cast<unsigned long long>(sqlite3_value_int64(value));
                break;
            case SQLITE_FLOAT:
                checksum += static_cast<unsigned long long>(sqlite3_value_double(value));
                break;
            case SQLITE_TEXT: {
                const unsigned char *text = sqlite3_value_text(value);
                // Text adds its length plus its first byte.
                checksum += sqlite3_value_bytes(value) + (text ? text[0] : 0);
                break;
            }
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const unsigned char *>(sqlite3_value_blob(value));
                const int n = sqlite3_value_bytes(value);
                // A blob adds its length plus its last byte. sqlite3_value_blob hands over the
                // whole value, so a photo's bytes are read.
                checksum += n + (n ? bytes[n - 1] : 0);
                break;
            }
            default:
                break;
            }
        }
        ++r.rows;
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    // Closing is timed too.
    r.ms = millisecondsSince(start);
    r.ok = checksum != 1; // keeps the reads from being optimised away
    return r;
}

QString patternStatement()
{
    // QString::arg leaves %% as two percent signs, giving like '%%伟%%'. Two LIKE wildcards in a
    // row match as one, so any name containing the word is found.
    return QStringLiteral("select * from Contact where 姓名 like '%%%1%%'").arg(QString::fromUtf8(kPatternWord));
}

// The samples are taken by value, so sorting leaves the caller's vector as it was. Empty input
// gives all zeros.
Stats summarise(std::vector<double> samples)
{
    Stats s;
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    // An odd count gives the middle value. An even count gives the mean of the two middle values,
    // e.g. 4, 1, 3, 2 sorts to 1 2 3 4 and gives 2.5.
    s.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    s.min = samples.front();
    s.max = samples.back();
    return s;
}

std::string format(const Stats &s, int decimals)
{
    char text[64];
    // %.*f takes the decimals from the argument list, e.g. 12.34, 11.9 and 15 with one decimal
    // print 12.3 [11.9-15.0].
    std::snprintf(text, sizeof text, "%.*f [%.*f-%.*f]", decimals, s.median, decimals, s.min, decimals, s.max);
    return text;
}

std::string mib(long kb)
{
    if (kb < 0)
        return "n/a";
    char text[32];
    // Converts kB to MiB, e.g. 1536 gives 1.5.
    std::snprintf(text, sizeof text, "%.1f", kb / 1024.0);
    return text;
}

long statusKb(const char *key)
{
    // Where the file does not exist, as off Linux, the result is -1.
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        // Requiring the colon after the key keeps VmRSS from matching a longer key that starts the
        // same. strtol skips the spaces and stops at kB.
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            value = std::strtol(line + keyLength + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return value;
}

double cpuMilliseconds()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    // Seconds of user plus system time in ms, plus microseconds in ms, e.g. 1 s and 250000 µs in
    // all give 1250.
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
         + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
#else
    return -1;
#endif
}

long long nowNs()
{
    // A steady clock, so differences are not upset when the wall clock changes.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double millisecondsSince(long long startNs)
{
    return double(nowNs() - startNs) / 1e6;
}

Run measure(const std::function<Run()> &run)
{
    // Reads the resident size before the run and the peak after it, in the process that runs, and
    // CPU time as a difference. An exception becomes the run's error, with ok false.
    auto guarded = [&run] {
        const long before = statusKb("VmRSS");
        const double cpuBefore = cpuMilliseconds();
        Run r;
        try {
            r = run();
        } catch (const std::exception &e) {
            std::snprintf(r.error, sizeof r.error, "%s", e.what());
            r.ok = false;
        }
        r.startKb = before;
        r.peakKb = statusKb("VmHWM");
        if (cpuBefore >= 0)
            r.cpuMs = cpuMilliseconds() - cpuBefore;
        return r;
    };
#ifdef Q_OS_LINUX
    int channel[2];
    // Without a pipe the run happens in this process.
    if (pipe(channel) != 0)
        return guarded();
    // Flushes stdio first, so output buffered in this process is not written a second time by the
    // child.
    std::fflush(nullptr);
    const pid_t child = fork();
    // The child runs the work and sends the Run as raw bytes, since it holds only plain fields and
    // a char array. It leaves with _exit, skipping the destructors and atexit handlers that belong
    // to the parent.
    if (child == 0) {
        close(channel[0]);
        const Run r = guarded();
        const ssize_t written = write(channel[1], &r, sizeof r);
        _exit(written == ssize_t(sizeof r) ? 0 : 1);
    }
    // With the write end closed here, read sees end of file if the child ends before writing. A
    // failed fork returns -1 and also lands here with no writer, so the error below is reported.
    close(channel[1]);
    Run r;
    const ssize_t got = read(channel[0], &r, sizeof r);
    close(channel[0]);
    int status = 0;
    // Reaps the child so that no zombie process is left.
    waitpid(child, &status, 0);
    if (got != ssize_t(sizeof r)) {
        r = Run();
        std::snprintf(r.error, sizeof r.error, "the measuring process ended without figures");
    }
    return r;
#else
    return guarded();
#endif
}

// Stops at the first failed run and reports its error, discarding the samples taken so far. rows
// comes from the last run.
Series repeated(int samples, const std::function<Run()> &run)
{
    Series series;
    std::vector<double> ms, cpu, peak, growth;
    for (int i = 0; i < samples; ++i) {
        const Run r = measure(run);
        if (!r.ok) {
            series.ok = false;
            series.error = r.error;
            return series;
        }
        series.rows = r.rows;
        ms.push_back(r.ms);
        cpu.push_back(r.cpuMs);
        peak.push_back(r.peakKb / 1024.0);
        // Growth is the peak minus the resident size at the start, in MiB.
        growth.push_back((r.peakKb - r.startKb) / 1024.0);
    }
    series.ms = summarise(ms);
    series.cpuMs = summarise(cpu);
    series.peakMiB = summarise(peak);
    series.growthMiB = summarise(growth);
    return series;
}

long long parseCount(const char *text, bool binary)
{
    char *end = nullptr;
    // strtod reads the number, and the next character picks the unit: 100k gives 100000, 1.5m
    // gives 1500000, and binary 20k gives 20480. Adding 0.5 rounds to the nearest whole count;
    // text with no number gives 0.
    const double value = std::strtod(text, &end);
    const long long unit = binary ? 1024 : 1000;
    double factor = 1;
    if (end && (*end == 'k' || *end == 'K'))
        factor = double(unit);
    else if (end && (*end == 'm' || *end == 'M'))
        factor = double(unit * unit);
    return (long long)(value * factor + 0.5);
}

} // namespace bench

namespace bench {

// Stops at the first argument it cannot use, and a flag given as the last argument has no value
// and also counts as invalid. -h or --help sets help, so callers exit with 0 after printing usage.
Options parseOptions(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc && o.valid; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if ((arg == "-n" || arg == "--members") && hasValue)
            o.sizes.push_back(parseCount(argv[++i]));
        else if (arg == "--photo" && hasValue)
            o.photos.push_back(int(parseCount(argv[++i], true)));
        else if (arg == "--pragma" && hasValue)
            o.pragmas.push_back(QString::fromLocal8Bit(argv[++i]));
        else if (arg == "--samples" && hasValue)
            o.samples = std::max(1, std::atoi(argv[++i]));
        else
            o.valid = false, o.help = arg == "-h" || arg == "--help";
    }
    // A negative size or photo size, e.g. -n -5, makes the options invalid.
    for (long long n : o.sizes)
        o.valid = o.valid && n >= 0;
    for (int p : o.photos)
        o.valid = o.valid && p >= 0;
    return o;
}

} // namespace bench
