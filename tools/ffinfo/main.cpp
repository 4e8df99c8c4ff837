// ffinfo <stream address>
// Reads a stream's metadata for a few seconds at most and prints one line {"metadata": {...}}: the
// container's tags, the ICY header values under their own names ("icy-name", "icy-url", ...) and the
// inline ICY values ("StreamTitle", ...). Fails with a message and a non-zero exit code.

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using TSteady = std::chrono::steady_clock;
using TEntries = std::vector<std::pair<std::string, std::string>>;

// The whole run, network waits included, stays within this; a caller's watchdog allows 10 s.
constexpr int DefaultLimitMs = 5000;
// How long the packets of an ICY stream are read for its first inline title.
constexpr int TitleWaitMs = 3000;

// The absolute end time, passed to the interrupt callback as its opaque pointer.
struct TDeadline {
    TSteady::time_point At;
};

// Returning 1 once the deadline has passed makes blocking libavformat calls give up, which bounds
// the whole run, network waits included.
int Interrupt(void *opaque)
{
    return TSteady::now() > static_cast<TDeadline *>(opaque)->At ? 1 : 0;
}

// Checks UTF-8 structure. Lead bytes 0xC2 to 0xF4 set the number of continuation bytes, and each
// continuation byte must match 10xxxxxx.
bool ValidUtf8(const std::string &text)
{
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t follow;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        // A sequence cut off by the end of the text fails. For example, a lone 0xC3 has size 1 and
        // follow 1, and 0 + 1 >= 1.
        if (i + follow >= size && follow > 0)
            return false;
        for (size_t k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

// Station titles come in whatever code page the station uses; bytes that are not UTF-8 are read as
// Latin-1 so that the line stays valid JSON.
std::string AsUtf8(const std::string &text)
{
    // Valid text is returned unchanged. Otherwise each byte of 0x80 or above becomes its two-byte
    // Latin-1 form, so 0xE9 turns into 0xC3 0xA9.
    if (ValidUtf8(text))
        return text;
    std::string result;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            result += ch;
        } else {
            result += char(0xC0 | (c >> 6));
            result += char(0x80 | (c & 0x3F));
        }
    }
    return result;
}

std::string JsonString(const std::string &text)
{
    std::string result = "\"";
    for (const char ch : AsUtf8(text)) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            result += '\\';
            result += ch;
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04X", c);
            result += escape;
        } else {
            result += ch;
        }
    }
    return result + "\"";
}

// A repeated key keeps its first position but takes the newer value, so the output has one entry
// per key in first-seen order. Stream tags therefore override container tags of the same name.
void Put(TEntries &entries, const std::string &key, const std::string &value)
{
    for (auto &entry : entries)
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    entries.emplace_back(key, value);
}

std::string Lower(std::string text)
{
    for (char &ch : text)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return text;
}

std::string Trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Reads a string option from the I/O context or its children, such as the HTTP layer's ICY fields.
// It returns empty when there is no I/O context or the option is absent or unset, and frees the
// copy that av_opt_get allocates.
std::string StreamOption(AVFormatContext *format, const char *name)
{
    if (!format->pb)
        return {};
    uint8_t *value = nullptr;
    if (av_opt_get(format->pb, name, AV_OPT_SEARCH_CHILDREN, &value) < 0 || !value)
        return {};
    std::string result(reinterpret_cast<char *>(value));
    av_free(value);
    return result;
}

// "icy-name: Radio\nicy-br: 128\n" as the HTTP layer keeps the ICY headers.
void AddIcyHeaders(TEntries &entries, const std::string &headers)
{
    // Each line is split at its first colon, and lines without one are skipped. Keys are trimmed
    // and lower-cased, and only icy- keys other than icy-metaint are kept. A last line without a
    // newline is still read.
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find('\n', start);
        if (end == std::string::npos)
            end = headers.size();
        const std::string line = headers.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            const std::string key = Lower(Trim(line.substr(0, colon)));
            if (key.rfind("icy-", 0) == 0 && key != "icy-metaint")
                Put(entries, key, Trim(line.substr(colon + 1)));
        }
        start = end + 1;
    }
}

// "StreamTitle='Artist - Title';StreamUrl='';": a value runs to the next "';", so a title may
// hold an apostrophe of its own.
bool AddIcyPacket(TEntries &entries, const std::string &packet)
{
    bool title = false;
    size_t start = 0;
    while (start < packet.size()) {
        const size_t open = packet.find("='", start);
        if (open == std::string::npos)
            break;
        const size_t close = packet.find("';", open + 2);
        const std::string key = Trim(packet.substr(start, open - start));
        std::string value = packet.substr(open + 2, close == std::string::npos ? std::string::npos : close - open - 2);
        if (close == std::string::npos) {
            // The last value without its closing "';" (some servers pad the block oddly).
            value = value.substr(0, value.find('\0'));
            while (!value.empty() && (value.back() == ';' || value.back() == '\''))
                value.pop_back();
        }
        // Empty keys are dropped, and an empty value is kept only for StreamTitle. So StreamUrl=''
        // is skipped, while an empty title still ends the wait for a title.
        if (!key.empty() && !(key != "StreamTitle" && value.empty())) {
            Put(entries, key, value);
            title |= key == "StreamTitle";
        }
        if (close == std::string::npos)
            break;
        start = close + 2;
    }
    return title;
}

void AddTags(TEntries &entries, const AVDictionary *tags)
{
    const AVDictionaryEntry *tag = nullptr;
    while ((tag = av_dict_get(tags, "", tag, AV_DICT_IGNORE_SUFFIX)))
        Put(entries, tag->key, tag->value);
}

int Fail(const std::string &message)
{
    std::fprintf(stderr, "ffinfo: %s\n", message.c_str());
    return 1;
}

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    // A wrong argument count or an empty address exits with 2. Open errors exit with 1 through
    // Fail.
    if (argc != 2 || !argv[1][0]) {
        std::fprintf(stderr, "usage: ffinfo <stream address>\n");
        return 2;
    }
    const std::string address = argv[1];
    int limitMs = DefaultLimitMs;
    // The environment can override the limit, but not below 100 ms. atoi gives 0 for text that is
    // not a number, so such text also yields 100.
    if (const char *limit = std::getenv("TUNELARK_FFINFO_LIMIT_MS"))
        limitMs = std::max(100, std::atoi(limit));

    av_log_set_level(AV_LOG_QUIET);
    avformat_network_init();
    TDeadline deadline{TSteady::now() + std::chrono::milliseconds(limitMs)};

    AVFormatContext *format = avformat_alloc_context();
    format->interrupt_callback.callback = &Interrupt;
    format->interrupt_callback.opaque = &deadline;
    AVDictionary *options = nullptr;
    // icy=1 asks the HTTP layer for ICY metadata, which fills the header and packet options read
    // below.
    av_dict_set(&options, "icy", "1", 0);
    // rw_timeout takes microseconds. The int64_t cast keeps a large millisecond limit from
    // overflowing when multiplied by 1000.
    av_dict_set(&options, "rw_timeout", std::to_string(int64_t(limitMs) * 1000).c_str(), 0);
    av_dict_set(&options, "reconnect", "0", 0);
    // Only the tags matter: probing a short stretch keeps a radio stream quick.
    av_dict_set(&options, "probesize", "65536", 0);
    av_dict_set(&options, "analyzeduration", "500000", 0);
    const int opened = avformat_open_input(&format, address.c_str(), nullptr, &options);
    av_dict_free(&options);
    // A failure that ends after the deadline is reported as a timeout, since the interrupt
    // callback was then aborting the open.
    if (opened < 0)
        return Fail("cannot open " + address + ": " +
                    (TSteady::now() > deadline.At ? std::string("no answer in time") : ErrorText(opened)));

    TEntries entries;
    // The result of the stream-info search is ignored, and whatever tags were read are still
    // printed.
    avformat_find_stream_info(format, nullptr);
    AddTags(entries, format->metadata);
    for (unsigned i = 0; i < format->nb_streams; ++i)
        AddTags(entries, format->streams[i]->metadata);

    const std::string headers = StreamOption(format, "icy_metadata_headers");
    AddIcyHeaders(entries, headers);
    // Only a stream that announced icy-metaint carries inline titles. The packet already parsed at
    // open is checked first. Then frames are read until a StreamTitle appears, a read fails, or
    // the earlier of the title wait and the overall deadline passes.
    if (Lower(headers).find("icy-metaint") != std::string::npos) {
        const auto titleLimit = std::min(deadline.At, TSteady::now() + std::chrono::milliseconds(TitleWaitMs));
        AVPacket *packet = av_packet_alloc();
        bool title = AddIcyPacket(entries, StreamOption(format, "icy_metadata_packet"));
        while (!title && TSteady::now() < titleLimit && av_read_frame(format, packet) >= 0) {
            av_packet_unref(packet);
            title = AddIcyPacket(entries, StreamOption(format, "icy_metadata_packet"));
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);

    // The output is one JSON object on one line. With no entries it is {"metadata": {}}.
    std::string line = "{\"metadata\": {";
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i)
            line += ", ";
        line += JsonString(entries[i].first) + ": " + JsonString(entries[i].second);
    }
    line += "}}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
}
