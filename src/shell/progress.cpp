/*
 * Loads, changes and saves the player's progress record, held in `data`. Loading tries the main
 * file and then its backup; one that is there but unusable is set aside, or else blocks later
 * saves. A save writes a temporary file, copies the old file to the backup and renames the new one
 * into place, on the calling thread or on a worker that encodes a snapshot; `files_` guards the
 * file work of both. The economy methods check first and then change `data`; some save at once,
 * others leave that to the caller. Daily counters reset when next looked at after the stored date
 * stops being today.
 */
#include "shell/progress.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/log.hpp"
#include "engine/io/file.hpp"
#include "screens/catalog.hpp"

namespace pz {

namespace fs = std::filesystem;

namespace {

constexpr size_t MAX_SKIN_LIST_BYTES = 4u << 20;
constexpr int MAX_KEPT_UNREADABLE = 9;

// Appends to the file name itself, so "a.json" with ".bak" gives "a.json.bak" in the same folder,
// where a rename needs no copy between disks.
fs::path with_suffix(const fs::path& p, std::string_view suffix) {
    fs::path out = p;
    out += std::string(suffix);
    return out;
}

// The % operator keeps the sign of `a`: -1 % 7 is -1, which becomes 6 here. `m` must be positive.
int64_t positive_mod(int64_t a, int64_t m) {
    int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// The sum is formed before it is clamped, so both operands must be small enough for 64 bits. A
// negative `b` cannot take a count below 0.
int64_t add_clamped(int64_t a, int64_t b) { return std::clamp<int64_t>(a + b, 0, record::MAX_COUNT); }

// Whole square root, exact for every count the record can hold.
int64_t isqrt(int64_t n) {
    if (n <= 0) return 0;
    // A double holds 53 bits exactly, so the root of a large count may come out slightly off; the
    // two loops step it to the exact floor. For 8 the root 2.83 is cut to 2, and 3 * 3 > 8 leaves
    // it there.
    auto s = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
    while (s > 0 && s * s > n) --s;
    while ((s + 1) * (s + 1) <= n) ++s;
    return s;
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int m, int d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at its very end.
    y -= m <= 2;
    // Division cuts towards zero, so negative years are shifted first: year -1 gives era -1 and
    // year 399 of that era, not era 0.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year is 1969, the era 4, `yoe` 369, `doy` 306 and `doe` 135080; 4 *
    // 146097 + 135080 - 719468 is 0.
    return era * 146097 + doe - 719468;
}

bool contains(const std::vector<std::string>& v, std::string_view s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The version a saved object declares: 0 when absent or not a number.
double declared_version(const Json& obj) {
    auto it = obj.find("version");
    if (it == obj.end() || !it->is_number()) return 0.0;
    return it->get<double>();
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const Outfit& ProgressStore::OUTFIT() {
    static const Outfit outfit = default_outfit();
    return outfit;
}

const Settings& ProgressStore::SETTINGS() {
    static const Settings settings;
    return settings;
}

ProgressStore::ProgressStore(fs::path save_path_in, const Clock& clock, fs::path skin_list_path, FileWriter writer)
    : save_path(std::move(save_path_in)), clock_(clock), skin_list_path_(std::move(skin_list_path)) {
    // Empty functions choose the defaults: the setters put the synced writer and the capped file
    // reader in place.
    set_writer(std::move(writer));
    set_reader({});
    std::random_device rd;
    // One draw gives 32 bits, so two are joined to fill the 64-bit seed.
    rng_.seed((static_cast<uint64_t>(rd()) << 32) ^ rd());
}

ProgressStore::~ProgressStore() {
    // The worker's writes use this store's writer: they finish first.
    worker_.reset();
}

void ProgressStore::set_writer(FileWriter writer) {
    // The wait comes before the lock: the worker takes `files_` for each write, so waiting while
    // holding it would never end.
    wait_for_saves();
    std::lock_guard<std::mutex> lock(files_);
    writer_ = writer ? std::move(writer) : FileWriter(&io::write_file_synced);
}

void ProgressStore::set_reader(FileReader reader) {
    wait_for_saves();
    std::lock_guard<std::mutex> lock(files_);
    reader_ = reader ? std::move(reader) : FileReader([](const fs::path& p, size_t cap) { return io::read_file(p, cap); });
}

// ---------------------------------------------------------------- files

bool ProgressStore::write_replacing(const fs::path& path, std::string_view bytes) {
    // The bytes take the real name only once they are complete, so a failed write leaves the file
    // at `path` as it was.
    fs::path tmp = with_suffix(path, ".tmp");
    if (!writer_(tmp, bytes)) {
        io::remove_file(tmp);
        return false;
    }
    if (!io::rename_file(tmp, path)) {
        io::remove_file(tmp);
        return false;
    }
    return true;
}

// A file already there counts as success whatever it holds, so the first backup made under a name
// survives later loads.
bool ProgressStore::write_once(const fs::path& path, std::string_view bytes) {
    if (io::file_exists(path)) return true;
    bool ok = write_replacing(path, bytes);
    if (!ok) log::warn("progress: could not write " + path.string());
    return ok;
}

// Gives ".unreadable" for 1, ".unreadable.2" for 2, and so on up to MAX_KEPT_UNREADABLE.
fs::path ProgressStore::unreadable_name(const fs::path& path, int n) {
    return with_suffix(path, n == 1 ? std::string(".unreadable") : ".unreadable." + std::to_string(n));
}

// A file that cannot be loaded (damaged, or written by a newer game) would be
// overwritten by the next saves; a copy under a name nothing else writes keeps
// it for the player. False when no copy could be made.
bool ProgressStore::keep_unreadable(const fs::path& path, std::string_view bytes) {
    for (int n = 1; n <= MAX_KEPT_UNREADABLE; ++n) {
        fs::path kept = unreadable_name(path, n);
        if (io::file_exists(kept)) {
            // An equal copy is enough, so loading the same damaged file at every start does not
            // use up the names.
            if (io::read_file(kept, MAX_RECORD_BYTES) == std::optional<std::string>(std::string(bytes))) return true;
            continue;
        }
        if (!write_replacing(kept, bytes)) {
            log::warn("progress: " + path.string() + " cannot be loaded and could not be kept");
            return false;
        }
        log::warn("progress: " + path.string() + " cannot be loaded; kept as " + kept.string());
        return true;
    }
    log::warn("progress: " + path.string() + " cannot be loaded; too many unreadable copies kept already");
    return false;
}

// A file whose bytes cannot be had (too large, unreadable) cannot be copied;
// it moves aside whole under the first free kept name instead.
bool ProgressStore::move_unreadable(const fs::path& path, const std::string& why) {
    for (int n = 1; n <= MAX_KEPT_UNREADABLE; ++n) {
        fs::path kept = unreadable_name(path, n);
        std::error_code ec;
        // symlink_status does not follow links, so a link that leads nowhere still counts as a
        // taken name.
        if (fs::exists(fs::symlink_status(kept, ec))) continue;
        if (io::move_new(path, kept)) {
            log::warn("progress: " + path.string() + " " + why + "; kept as " + kept.string());
            return true;
        }
        // Only a taken name leads on to the next one; a move that fails ends the search.
        break;
    }
    log::warn("progress: " + path.string() + " " + why + " and could not be kept");
    return false;
}

// Keeps a file that is there but cannot be used, or else stops every save from
// writing over it while it stays.
void ProgressStore::keep_or_block(const fs::path& path, bool kept) {
    if (!kept) blocked_.push_back(path);
}

// The first candidate with a known version wins, and its source is returned. Each one that is
// present but unusable goes through keep_or_block before the next is tried. What the upgrades
// below change stays in memory until a save.
LoadSource ProgressStore::load_progress() {
    // What was handed to the worker is on the disk before it is read back.
    wait_for_saves();
    std::lock_guard<std::mutex> lock(files_);
    data = ProgressRecord{};
    blocked_.clear();
    const fs::path candidates[2] = {save_path, with_suffix(save_path, ".bak")};
    for (int c = 0; c < 2; ++c) {
        const fs::path& path = candidates[c];
        std::error_code ec;
        fs::file_status st = fs::status(path, ec);
        // A missing file can come with an error code of its own, which must reach the not_found
        // test below. After another error nothing is known about what is there, so the path is
        // blocked and not moved.
        if (ec && ec != std::errc::no_such_file_or_directory) {
            log::warn("progress: " + path.string() + " cannot be examined (" + ec.message() + ")");
            keep_or_block(path, false);
            continue;
        }
        if (st.type() == fs::file_type::not_found) continue;
        if (st.type() != fs::file_type::regular) {
            // A folder or a device the player may have put there is theirs; it is never moved.
            log::warn("progress: " + path.string() + " is not a file");
            keep_or_block(path, false);
            continue;
        }
        uintmax_t size = fs::file_size(path, ec);
        // When the size cannot be had, the read below decides.
        if (!ec && size > MAX_RECORD_BYTES) {
            keep_or_block(path, move_unreadable(path, strf("is too large to be a record (%ju bytes)", size)));
            continue;
        }
        std::optional<std::string> bytes = reader_(path, MAX_RECORD_BYTES);
        if (!bytes) {
            keep_or_block(path, move_unreadable(path, "cannot be read"));
            continue;
        }
        std::optional<Json> parsed = io::parse_json(*bytes);
        double version = parsed && parsed->is_object() ? declared_version(*parsed) : 0.0;
        // Text that does not parse, a value that is no object and a missing version all arrive
        // here as 0. A higher version is refused too, since its fields could be misread and then
        // lost at the next save.
        if (version != 1.0 && version != 2.0) {
            keep_or_block(path, keep_unreadable(path, *bytes));
            continue;
        }
        const Json& obj = *parsed;
        data = record::from_json(obj);
        // The name comes from `save_path` even when the bytes came from the backup, so both
        // candidates share one copy.
        if (version == 1.0) write_once(with_suffix(save_path, ".v1-backup"), *bytes);

        // A record without this field takes it from the gift streak, if that is still alive: 4
        // with a gift taken yesterday gives 4, with one taken three days ago 0.
        if (!obj.contains("login_streak")) {
            auto day = parse_date(data.gift_day);
            int64_t today_n = today_number();
            bool recent = day && (*day == today_n || *day == today_n - 1);
            data.login_streak = recent ? data.gift_streak : 0;
            data.best_login_streak = std::max(data.best_login_streak, data.login_streak);
        }
        // Best times from before the story levels were lengthened are kept
        // apart; the new lengths start with no times.
        auto v122 = obj.find("times_v122");
        if (v122 == obj.end() || !(v122->is_boolean() && v122->get<bool>())) {
            write_once(with_suffix(save_path, ".v121-backup"), *bytes);
            // The raw bytes are copied to a backup before the times are cleared, and times already
            // set apart are not overwritten. The flag, once saved, keeps this step from clearing
            // the new times at the next load.
            if (data.best_times_v121.empty()) data.best_times_v121 = data.best_times;
            data.best_times.clear();
            data.times_v122 = true;
        }
        return c == 0 ? LoadSource::main : LoadSource::backup;
    }
    // Nothing usable: a new record (its graphics keys are normalised already).
    return LoadSource::fresh;
}

bool ProgressStore::blocked() {
    const fs::path targets[2] = {save_path, with_suffix(save_path, ".bak")};
    // A block lasts only while something is at the path: once the player moves or deletes it, the
    // next save goes through.
    std::erase_if(blocked_, [](const fs::path& p) {
        std::error_code ec;
        return fs::symlink_status(p, ec).type() == fs::file_type::not_found;
    });
    for (const fs::path& p : blocked_) {
        // A save replaces both the main file and the backup, so a block on either one stops the
        // whole save.
        if (p != targets[0] && p != targets[1]) continue;
        log::warn("progress: not saved: " + p.string() + " could not be loaded nor kept, and a save would replace it");
        return true;
    }
    return false;
}

// Works on the record it is given and not on `data`, so the worker can encode a snapshot while the
// game goes on changing the record.
std::string ProgressStore::serialise(const ProgressRecord& r) { return io::dump_json(record::to_json(r)); }

// The caller holds `files_`. The old file must reach the backup before the final rename, because
// that rename discards its bytes.
bool ProgressStore::write_record(const fs::path& path, const std::string& bytes) {
    if (blocked()) return false;
    fs::path tmp = with_suffix(path, ".tmp");
    if (path.has_parent_path()) io::make_dirs(path.parent_path());
    if (!writer_(tmp, bytes)) {
        // The saved file and its backup are untouched; the next save tries again.
        io::remove_file(tmp);
        log::warn("progress: could not write " + tmp.string());
        return false;
    }
    if (io::file_exists(path)) {
        // The backup is replaced whole or not at all; a failure here does not
        // stop the save itself.
        std::optional<std::string> old = reader_(path, MAX_RECORD_BYTES);
        // This goes through "<path>.bak.tmp", so it does not touch the new record waiting in
        // "<path>.tmp".
        if (!old || !write_replacing(with_suffix(path, ".bak"), *old))
            log::warn("progress: could not refresh the backup of " + path.string());
    }
    if (!io::rename_file(tmp, path)) {
        io::remove_file(tmp);
        log::warn("progress: could not replace " + path.string());
        return false;
    }
    return true;
}

bool ProgressStore::save_progress() {
    // Cleared first, so each early way out reports a failed save.
    last_save_ok_ = false;
    if (save_path.empty()) return false;
    std::string bytes = serialise(data);
    // A save not yet started holds less than this one; one in flight
    // finishes first, so that it can never land over this newer one.
    if (worker_) {
        worker_->drop_queued();
        worker_->wait();
    }
    // Taken only after the wait above, since the worker needs the same lock to finish. A countdown
    // started by queue_save is not ended here.
    std::lock_guard<std::mutex> lock(files_);
    last_save_ok_ = write_record(save_path, bytes);
    return last_save_ok_;
}

void ProgressStore::save_in_background() {
    // Ends the countdown; otherwise tick would post another save on every frame.
    queue_left_ = -1.0;
    if (save_path.empty()) return;
    // The worker is made at the first background save. Its callback takes `files_` itself, as
    // write_record expects it to be held.
    if (!worker_)
        worker_ = std::make_unique<SaveWorker>(
            [this](const fs::path& path, const std::string& bytes) {
                std::lock_guard<std::mutex> lock(files_);
                return write_record(path, bytes);
            });
    // A copy of the record is all the main thread pays; the worker encodes it.
    auto snapshot = std::make_shared<const ProgressRecord>(data);
    // The path and the snapshot are fixed at this point; later changes to `data` wait for another
    // save.
    worker_->post(save_path, [snapshot] { return serialise(*snapshot); });
}

std::optional<bool> ProgressStore::wait_for_saves() {
    return worker_ ? worker_->wait() : std::nullopt;
}

int ProgressStore::failed_background_saves() const { return worker_ ? worker_->failures() : 0; }

// Each call starts the delay anew, so a burst of changes ends in one save, SAVE_DELAY after the
// last of them.
void ProgressStore::queue_save() { queue_left_ = SAVE_DELAY; }

void ProgressStore::tick(double dt) {
    // A negative value means that no save is queued.
    if (queue_left_ < 0.0) return;
    // A NaN, infinite or negative step is ignored, so it can neither spoil the countdown nor
    // lengthen it.
    if (std::isfinite(dt) && dt > 0.0) queue_left_ -= dt;
    // A hair of slack so that frames adding up to the delay save on time.
    if (queue_left_ <= 1e-9) save_in_background();
}

// A running countdown is turned into a save on this thread. False may also mean that there was
// nothing to wait for, not only that a save failed.
bool ProgressStore::flush_pending_save() {
    if (queue_left_ >= 0.0) {
        queue_left_ = -1.0;
        return save_progress();
    }
    // A save handed to the worker is on the disk before this returns.
    return wait_for_saves().value_or(false);
}

// Stops only the countdown; a save already handed to the worker still goes ahead.
void ProgressStore::cancel_pending_save() { queue_left_ = -1.0; }

// ---------------------------------------------------------------- days

int64_t ProgressStore::today_number() const { return clock_.local_day_number(); }

std::string ProgressStore::today() const { return date_text(today_number()); }

std::string ProgressStore::date_text(int64_t day_number) {
    // Day numbers count from 1970-01-01, 86400 seconds each, so day 1 reads "1970-01-02".
    LocalDate d = date_of(static_cast<double>(day_number) * 86400.0, 0);
    return strf("%04d-%02d-%02d", d.year, d.month, d.day);
}

// Accepts year, month and day parted by two dashes, with or without leading zeros: "2024-3-5"
// passes, "2024-03-" and "2024/03/05" do not.
std::optional<int64_t> ProgressStore::parse_date(std::string_view text) {
    int64_t parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    for (char ch : text) {
        if (ch == '-') {
            // A third dash returns before `part` could index past the arrays.
            if (digits[part] == 0 || ++part > 2) return std::nullopt;
        } else if (ch >= '0' && ch <= '9') {
            // The limit on digits, six for the year and two for the others, also keeps the sums
            // far from overflow.
            if (++digits[part] > (part == 0 ? 6 : 2)) return std::nullopt;
            parts[part] = parts[part] * 10 + (ch - '0');
        } else {
            return std::nullopt;
        }
    }
    if (part != 2 || digits[2] == 0) return std::nullopt;
    int64_t y = parts[0];
    int m = static_cast<int>(parts[1]), d = static_cast<int>(parts[2]);
    static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is checked before it indexes DAYS. February gets its extra day in 2000 and 2024
    // but not in 1900.
    if (m < 1 || m > 12 || d < 1 || d > DAYS[m - 1] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
    return days_from_civil(y, m, d);
}

bool ProgressStore::is_yesterday_or_today(std::string_view date, bool today_only) const {
    auto day = parse_date(date);
    if (!day) return false;
    int64_t t = today_number();
    // A later date, as after the clock was set back, counts as neither day.
    return *day == t || (!today_only && *day == t - 1);
}

// ---------------------------------------------------------------- economy

int64_t ProgressStore::total_stars() const {
    int64_t sum = 0;
    // Story levels only, so the total stays within 0 .. 90.
    for (int level = 1; level <= record::STORY_LEVELS; ++level) {
        auto it = data.stars.find(record::level_key(level));
        if (it != data.stars.end()) sum += std::clamp(it->second, 0, 3);
    }
    return sum;
}

// The key for coin 7 of level 3 is "3:7". The set refuses a key it holds, so a coin pays once
// however often the level is played. Nothing is saved here.
bool ProgressStore::collect_coin(int level_id, int index) {
    std::string key = strf("%d:%d", level_id, index);
    if (!data.picked.insert(key).second) return false;
    data.coins = add_clamped(data.coins, 1);
    return true;
}

// A first clear with 3 stars gives 60 + 30 = 90 xp, 20 coins and up to 5 tokens; a repeat with 2
// stars gives 20 + 20 = 40 xp and 20 coins. False means either no story level or a failed save,
// after which the rewards still stand in `data`.
bool ProgressStore::complete(int level_id, int stars, double elapsed) {
    // Endless and co-op stages are paid elsewhere; only story levels unlock.
    if (level_id < 1 || level_id > record::STORY_LEVELS) return false;
    std::string key = record::level_key(level_id);
    stars = std::clamp(stars, 0, 3);
    auto it = data.stars.find(key);
    bool first = it == data.stars.end();
    if (first) data.completed = add_clamped(data.completed, 1);
    data.xp = add_clamped(data.xp, (first ? 60 : 20) + 10 * stars);
    data.coins = add_clamped(data.coins, 20);
    if (first) add_level_tokens(5);
    // On a first clear `it` is the end iterator and must not be read; `first` guards that. A worse
    // repeat keeps the better stars.
    data.stars[key] = first ? stars : std::max(it->second, stars);
    if (std::isfinite(elapsed) && elapsed >= 0.0) {
        auto bt = data.best_times.find(key);
        // With no time stored, 99999 stands in, so a longer first run is recorded as 99999.
        double old = bt == data.best_times.end() ? 99999.0 : bt->second;
        data.best_times[key] = std::min(old, elapsed);
    }
    // Replaying level 2 with 10 levels open leaves 10 open, and the last story level opens nothing
    // beyond itself.
    data.unlocked = std::max(data.unlocked, std::min(level_id + 1, record::STORY_LEVELS));
    LevelStat& st = data.level_stats[key];
    st.clears = add_clamped(st.clears, 1);
    return save_progress();
}

// An owned skin is put on without payment and without the list. For a new one the list only tells
// whether it is for sale; the amount taken is the caller's `cost`.
Purchase ProgressStore::buy_or_equip(int index, int64_t cost, std::string_view currency) {
    if (index < 0 || index > record::MAX_SKIN) return Purchase::unavailable;
    bool owned = std::find(data.owned.begin(), data.owned.end(), index) != data.owned.end();
    if (!owned) {
        // Without the skin list nothing is known to be for sale; a missing list
        // must not hand out every skin for free.
        if (cost < 0 || !skin_price(index)) return Purchase::unavailable;
        // A reference, so the subtraction reaches the record itself. A currency other than "token"
        // or "diamond" is paid in coins.
        int64_t& wallet = currency == "token" ? data.tokens : currency == "diamond" ? data.diamonds : data.coins;
        if (wallet < cost) return Purchase::insufficient;
        wallet -= cost;
        data.owned.push_back(index);
    }
    data.skin = index;
    // After save_failed the purchase still stands in memory, and a later save writes it.
    return save_progress() ? Purchase::ok : Purchase::save_failed;
}

Purchase ProgressStore::buy_item(std::string_view slot, std::string_view value, int64_t cost) {
    if (!Catalog::has_item(slot, value)) return Purchase::unavailable;
    std::string key = Catalog::item_key(slot, value);
    // "none" takes the item off: it costs nothing and is not entered as owned.
    if (value != "none" && !contains(data.owned_items, key)) {
        if (cost < 0) return Purchase::unavailable;
        if (data.coins < cost) return Purchase::insufficient;
        data.coins -= cost;
        data.owned_items.push_back(key);
    }
    data.outfit[std::string(slot)] = std::string(value);
    return save_progress() ? Purchase::ok : Purchase::save_failed;
}

Purchase ProgressStore::buy_tokens(int64_t tokens, int64_t coins) {
    if (tokens < 0 || coins < 0) return Purchase::unavailable;
    if (data.coins < coins) return Purchase::insufficient;
    data.coins -= coins;
    data.tokens = add_clamped(data.tokens, tokens);
    return save_progress() ? Purchase::ok : Purchase::save_failed;
}

// Points into the price table itself; null for an unknown id.
const EmotePrice* ProgressStore::emote_price(std::string_view id) {
    for (const EmotePrice& e : EMOTE_PRICES)
        if (e.id == id) return &e;
    return nullptr;
}

Purchase ProgressStore::buy_emote(std::string_view id, int64_t tokens, int64_t diamonds) {
    // An emote already owned is neither charged nor saved again.
    if (contains(data.emotes_owned, id)) return Purchase::ok;
    if (!emote_price(id) || tokens < 0 || diamonds < 0) return Purchase::unavailable;
    // Both balances are checked before either is touched, so a refusal takes nothing.
    if (data.tokens < tokens || data.diamonds < diamonds) return Purchase::insufficient;
    data.tokens -= tokens;
    data.diamonds -= diamonds;
    data.emotes_owned.emplace_back(id);
    return save_progress() ? Purchase::ok : Purchase::save_failed;
}

// Only compares times; whoever grants the spin must set `last_free_spin`. A clock set back makes
// the wait longer.
bool ProgressStore::can_free_spin() const { return clock_.unix_time() - data.last_free_spin >= FREE_SPIN_SECONDS; }

// Not const, because the first call of a new day resets the count. A stored count above the cap
// gives 0, not a negative number.
int64_t ProgressStore::level_tokens_left() {
    if (!is_yesterday_or_today(data.level_token_day, true)) {
        data.level_token_day = today();
        data.level_token_count = 0;
    }
    return std::max<int64_t>(0, LEVEL_TOKEN_CAP - data.level_token_count);
}

int64_t ProgressStore::add_level_tokens(int64_t amount) {
    // With 3 left, asking for 5 gives 3; a negative amount gives 0. The reset inside
    // level_tokens_left must come before the count grows.
    int64_t give = std::min(std::max<int64_t>(amount, 0), level_tokens_left());
    data.level_token_count += give;
    data.tokens = add_clamped(data.tokens, give);
    return give;
}

bool ProgressStore::gift_ready() const { return !is_yesterday_or_today(data.gift_day, true); }

// With a streak of 3, index 2 is the gift already taken today, while index 3 is the next one if
// the last was taken yesterday. A streak of 7 leads back to 0, and so does a missed day.
int ProgressStore::gift_index() const {
    if (is_yesterday_or_today(data.gift_day, true)) return static_cast<int>(positive_mod(data.gift_streak - 1, 7));
    if (is_yesterday_or_today(data.gift_day, false)) return static_cast<int>(positive_mod(data.gift_streak, 7));
    return 0;
}

std::optional<DailyGift> ProgressStore::claim_gift() {
    if (!gift_ready()) return std::nullopt;
    int i = gift_index();
    const DailyGift& gift = DAILY_GIFTS[i];
    data.coins = add_clamped(data.coins, gift.coins);
    data.tokens = add_clamped(data.tokens, gift.tokens);
    // Must be read before `gift_day` becomes today, as must the index above.
    bool consecutive = is_yesterday_or_today(data.gift_day, false);
    data.login_streak = consecutive ? add_clamped(data.login_streak, 1) : 1;
    data.best_login_streak = std::max(data.best_login_streak, data.login_streak);
    // Runs from 1 to 7 and round again, while the login streak keeps growing. With 6 from
    // yesterday the index is 6, this becomes 7 and the gift brings 30 diamonds; the next day's
    // index is 0.
    data.gift_streak = i + 1;
    data.gift_day = today();
    data.diamonds = add_clamped(data.diamonds, i == 6 ? 30 : 5);
    save_progress();
    return gift;
}

bool ProgressStore::claim_achievement(std::string_view id, int tier, int64_t coins) {
    if (id.empty() || id.size() > 64 || tier < 0 || tier >= record::MAX_ACH_TIERS || coins < 0) return false;
    auto it = data.ach_claimed.find(std::string(id));
    // The stored number is the highest claimed tier plus one. With 2 stored, tiers 0 and 1 are
    // refused and tier 2 stores 3; claiming a tier early also closes those below it. Whether the
    // tier was reached is for the caller to know.
    if (it != data.ach_claimed.end() && it->second > tier) return false;
    data.ach_claimed[std::string(id)] = tier + 1;
    data.xp = add_clamped(data.xp, 30);
    data.diamonds = add_clamped(data.diamonds, 5);
    data.coins = add_clamped(data.coins, coins);
    save_progress();
    return true;
}

// Must run before quest counters are read or changed. A new day drops unfinished progress and
// rewards not yet claimed.
void ProgressStore::roll_quests() {
    if (is_yesterday_or_today(data.quest_day, true)) return;
    data.quest_day = today();
    data.quest_progress.clear();
    data.quest_claimed.clear();
}

// Shows no more than is needed: 12 of 10 reads 10. Being const it cannot roll the day, so its
// callers do that first.
int64_t ProgressStore::quest_have(const QuestDef& q) const {
    auto it = data.quest_progress.find(std::string(q.id));
    return it == data.quest_progress.end() ? 0 : std::min<int64_t>(it->second, q.need);
}

void ProgressStore::quest_add(std::string_view kind, int64_t amount) {
    roll_quests();
    if (kind.empty() || kind.size() > 64 || amount <= 0) return;
    // Creates the counter at 0 on first use. quest_have looks it up by quest id, so `kind` must
    // equal that id to count.
    int64_t& counter = data.quest_progress[std::string(kind)];
    counter = add_clamped(counter, amount);
}

std::vector<QuestStatus> ProgressStore::quests() {
    roll_quests();
    std::vector<QuestStatus> out;
    for (const QuestDef& q : QUESTS)
        out.push_back({std::string(q.id), std::string(q.text), q.need, quest_have(q), q.reward,
                       contains(data.quest_claimed, q.id)});
    return out;
}

bool ProgressStore::quest_ready() {
    for (const QuestStatus& q : quests())
        if (q.have >= q.need && !q.claimed) return true;
    return false;
}

// Returns 0 for an unknown, unfinished or already claimed quest, and otherwise the tokens of its
// reward.
int ProgressStore::claim_quest(std::string_view id) {
    roll_quests();
    for (const QuestDef& q : QUESTS) {
        if (q.id != id) continue;
        if (quest_have(q) < q.need || contains(data.quest_claimed, id)) return 0;
        data.quest_claimed.emplace_back(id);
        data.tokens = add_clamped(data.tokens, q.reward);
        data.quests_done = add_clamped(data.quests_done, 1);
        data.diamonds = add_clamped(data.diamonds, 3);
        data.xp = add_clamped(data.xp, 15);
        save_progress();
        return q.reward;
    }
    return 0;
}

// The first unclaimed entry in table order, whether or not the stars suffice; -1 once all are
// taken.
int ProgressStore::next_chest() const {
    for (int m : CHESTS)
        if (std::find(data.chests.begin(), data.chests.end(), m) == data.chests.end()) return m;
    return -1;
}

// Opens one chest a call, so a player with stars enough for two calls twice. An empty text means
// that none was opened.
std::string ProgressStore::claim_chest() {
    int m = next_chest();
    if (m < 0 || total_stars() < m) return "";
    data.chests.push_back(m);
    data.tokens = add_clamped(data.tokens, 50);
    data.coins = add_clamped(data.coins, 150);
    std::string prize = "+50 TOKEN, +150 COIN";
    if (m == 45 && !contains(data.owned_items, PHOENIX_ITEM)) {
        data.owned_items.emplace_back(PHOENIX_ITEM);
        prize += " + Phoenix Flame Wings!";
    }
    save_progress();
    return prize;
}

int64_t ProgressStore::ads_left() {
    if (!is_yesterday_or_today(data.ad_day, true)) {
        data.ad_day = today();
        data.ad_count = 0;
    }
    return std::max<int64_t>(0, AD_LIMIT - data.ad_count);
}

void ProgressStore::use_ad() {
    // Called for its reset: without it the ad would be added to an earlier day's count and wiped
    // at the next look.
    ads_left();
    data.ad_count = add_clamped(data.ad_count, 1);
}

// The random name, such as "Pemain0042", is drawn once and kept in `data`, so later calls agree;
// it reaches the disk with the next save.
std::string ProgressStore::profile_name() {
    if (data.profile_name.empty()) data.profile_name = strf("Pemain%04d", static_cast<int>(rng_.randi_range(0, 9999)));
    return data.profile_name;
}

void ProgressStore::add_xp(int64_t amount) { data.xp = add_clamped(data.xp, amount); }

// Undoes level_xp: XP_PER_LEVEL_STEP * 4 gives a root of 2 and so level 3, and one xp less is
// still level 2.
int64_t ProgressStore::player_level() const { return isqrt(data.xp / XP_PER_LEVEL_STEP) + 1; }

int64_t ProgressStore::level_xp(int64_t level) {
    // The cap holds the square to 10^12.
    int64_t step = std::clamp<int64_t>(level - 1, 0, 1'000'000);
    return XP_PER_LEVEL_STEP * step * step;
}

const std::vector<SkinPrice>& ProgressStore::skins() const {
    if (skins_loaded_) return skins_;
    // Set before the read, so a missing or broken list is tried and logged once, not at every
    // price lookup.
    skins_loaded_ = true;
    std::optional<std::string> text = io::read_file(skin_list_path_, MAX_SKIN_LIST_BYTES);
    std::optional<Json> list = text ? io::parse_json(*text) : std::nullopt;
    if (!list || !list->is_array()) {
        log::warn("progress: skin list " + skin_list_path_.string() + " missing or not a list; no skin is for sale");
        return skins_;
    }
    int position = 0;
    for (const Json& e : *list) {
        // Counts skipped entries too, so an entry without an id takes its true place: the third
        // gets 2.
        int at = position++;
        if (!e.is_object()) continue;
        SkinPrice s;
        s.id = static_cast<int>(json_int(e, "id", at));
        s.price = std::clamp<int64_t>(json_int(e, "price", 0), 0, record::MAX_COUNT);
        s.currency = json_str(e, "currency", "coin");
        if (s.id < 0 || s.id > record::MAX_SKIN) continue;
        // The first entry for an id wins; later ones are dropped.
        if (std::none_of(skins_.begin(), skins_.end(), [&](const SkinPrice& k) { return k.id == s.id; }))
            skins_.push_back(std::move(s));
    }
    return skins_;
}

std::optional<SkinPrice> ProgressStore::skin_price(int id) const {
    for (const SkinPrice& s : skins())
        if (s.id == id) return s;
    return std::nullopt;
}

// The last of each six from 24 on: 29, 35, 41 and so forth.
bool ProgressStore::is_mythic(int id) { return id >= 24 && id <= record::MAX_SKIN && (id - 24) % 6 == 5; }

// 100 coins and 10 tokens make 150. Diamonds in hand do not count, and an owned skin that is not
// in the list adds nothing.
int64_t ProgressStore::wealth() const {
    int64_t sum = data.coins + 5 * data.tokens;
    for (int id : data.owned)
        if (auto s = skin_price(id)) sum += s->currency == "diamond" ? s->price * DIAMOND_WEALTH : s->price;
    sum += ITEM_WEALTH * static_cast<int64_t>(data.owned_items.size());
    return sum;
}

double ProgressStore::full_run_time() const {
    if (data.completed < record::STORY_LEVELS) return -1.0;
    double sum = 0.0;
    for (int level = 1; level <= record::STORY_LEVELS; ++level) {
        auto it = data.best_times.find(record::level_key(level));
        // A cleared level can lack a time, since load_progress may empty the best times;
        // MISSING_TIME then fills the gap.
        sum += it == data.best_times.end() ? MISSING_TIME : it->second;
    }
    return sum;
}

int ProgressStore::mythic_count() const {
    return static_cast<int>(std::count_if(data.owned.begin(), data.owned.end(), is_mythic));
}

// Worked out afresh at each call, so a border that hangs on wealth can lock again after spending.
// Numbers outside 0 to 8 are locked.
bool ProgressStore::border_unlocked(int i) const {
    switch (i) {
        case 0: return true;
        case 1: return player_level() >= 3;
        case 2: return total_stars() >= 30;
        case 3: return data.endless_best >= 10;
        case 4: return data.owned.size() >= 10;
        case 5: return mythic_count() >= 1;
        case 6: return total_stars() >= 90;
        case 7: return wealth() >= 5000;
        case 8: return data.coop_clears >= 3;
        default: return false;
    }
}

void ProgressStore::remember_friend(const PlayerInfo& info) {
    PlayerInfo p = record::clean_player_info(info);
    p.outfit.clear();
    // Compared after cleaning, so the name tested is the one that would be stored. The player's
    // own name is refused, or the board would show it twice.
    if (p.name.empty() || p.name == data.profile_name) return;
    auto it = data.friends.find(p.name);
    if (it != data.friends.end()) {
        it->second = std::move(p);
        return;
    }
    // A full list keeps the friends it has; a stranger flood cannot grow the record.
    if (data.friends.size() >= record::MAX_FRIENDS) return;
    // The key is a copy because the stored info needs its name too; moving the name out would take
    // it from `p`.
    std::string name = p.name;
    data.friends.emplace(std::move(name), std::move(p));
}

std::vector<BoardRow> ProgressStore::board(std::string_view kind) {
    std::vector<BoardRow> rows;
    BoardRow me;
    me.name = profile_name();
    me.skin = data.skin;
    me.border = data.border;
    me.stars = total_stars();
    me.wealth = wealth();
    me.full_time = full_run_time();
    me.cleared = data.completed;
    me.endless = data.endless_best;
    // Capped while still 64 bits wide, so the cast to int cannot overflow.
    me.level = static_cast<int>(std::min<int64_t>(player_level(), 1'000'000));
    me.me = true;
    rows.push_back(me);
    for (const auto& [name, info] : data.friends) {
        BoardRow r;
        // Assigns only the PlayerInfo part and leaves the row's own flags as they are.
        static_cast<PlayerInfo&>(r) = info;
        r.is_friend = true;
        rows.push_back(r);
    }
    for (const Rival& rv : RIVALS) {
        BoardRow r;
        r.name = std::string(rv.name);
        r.stars = rv.stars;
        r.wealth = rv.wealth;
        r.cleared = rv.cleared;
        r.endless = rv.endless;
        r.skin = rv.skin;
        r.border = 0;
        // A rival with every story level cleared and 80 stars gets 1500 + 240 = 1740 seconds and
        // level 1 + 10 = 11; -1 marks an unfinished run.
        r.full_time = rv.cleared >= record::STORY_LEVELS ? 1500.0 + 3.0 * rv.stars : -1.0;
        r.level = 1 + rv.stars / 8;
        r.cpu = true;
        rows.push_back(r);
    }
    auto by = [&](auto key) {
        // Highest first. The sort is stable, so on a tie the player stays ahead of friends, and
        // friends ahead of rivals.
        std::stable_sort(rows.begin(), rows.end(), [&](const BoardRow& a, const BoardRow& b) { return key(a) > key(b); });
    };
    if (kind == "stars") {
        by([](const BoardRow& r) { return r.stars; });
    } else if (kind == "wealth") {
        by([](const BoardRow& r) { return r.wealth; });
    } else if (kind == "endless") {
        by([](const BoardRow& r) { return r.endless; });
    } else if (kind == "speed") {
        // Rows with a full time come first, fastest on top; the rest follow by levels cleared.
        // Comparing the times alone would put the -1 rows first.
        std::stable_sort(rows.begin(), rows.end(), [](const BoardRow& a, const BoardRow& b) {
            bool ta = a.full_time > 0.0, tb = b.full_time > 0.0;
            if (ta != tb) return ta;
            if (ta) return a.full_time < b.full_time;
            return a.cleared > b.cleared;
        });
    }
    // An unknown `kind` leaves the rows as built: player, friends, rivals.
    return rows;
}

}  // namespace pz
