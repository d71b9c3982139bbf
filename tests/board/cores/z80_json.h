// A small JSON reader for the Z80 conformance runner: numbers (integers),
// strings without escapes beyond the simple ones, arrays, objects, null and
// booleans. Enough for the single-instruction test files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A tagged value in which only the members for `kind` are used: num for Number and Bool (1 or 0),
// str for String, items for Array, and fields for Object in file order.
struct Json {
    enum Kind : uint8_t { Null, Bool, Number, String, Array, Object } kind = Null;
    int64_t num = 0;
    std::string str;
    std::vector<Json> items;                          // Array
    std::vector<std::pair<std::string, Json>> fields;  // Object

    // Linear search of the object's fields that returns the first match. It returns nullptr when
    // the key is absent, and also for non-objects, whose fields are empty.
    const Json* get(std::string_view key) const {
        for (const auto& [k, v] : fields)
            if (k == key) return &v;
        return nullptr;
    }
    bool is_null() const { return kind == Null; }
};

class JsonReader {
public:
    // Holds only a view, so the text must outlive the reader.
    explicit JsonReader(std::string_view text) : s_(text) {}

    // Parses one value covering the whole text; false on malformed input.
    bool parse(Json& out) {
        ok_ = true;
        value(out, 0);
        skip();
        // Succeeds only when one value covers the whole text, apart from trailing whitespace.
        return ok_ && pos_ == s_.size();
    }

private:
    std::string_view s_;
    size_t pos_ = 0;
    bool ok_ = true;

    void skip() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
            ++pos_;
    }
    bool eat(char ch) {
        skip();
        if (pos_ < s_.size() && s_[pos_] == ch) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Besides clearing ok_, moves pos_ to the end, so every later eat and loop sees end of input
    // and the recursion unwinds.
    void fail() { ok_ = false; pos_ = s_.size(); }

    void string(std::string& out) {
        if (!eat('"')) return fail();
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char ch = s_[pos_++];
            // Only \n and \t are translated; any other escaped character stands for itself, so \"
            // gives a quote.
            if (ch == '\\' && pos_ < s_.size()) {
                char e = s_[pos_++];
                ch = e == 'n' ? '\n' : e == 't' ? '\t' : e;
            }
            out.push_back(ch);
        }
        if (pos_ >= s_.size()) return fail();
        ++pos_;
    }

    void value(Json& out, int depth) {
        // Nesting deeper than 64 levels fails, which bounds the recursion.
        if (depth > 64) return fail();
        skip();
        if (pos_ >= s_.size()) return fail();
        char ch = s_[pos_];
        if (ch == '{') {
            ++pos_;
            out.kind = Json::Object;
            if (eat('}')) return;
            do {
                out.fields.emplace_back();
                string(out.fields.back().first);
                if (!eat(':')) return fail();
                value(out.fields.back().second, depth + 1);
            } while (ok_ && eat(','));
            if (!eat('}')) fail();
        } else if (ch == '[') {
            ++pos_;
            out.kind = Json::Array;
            if (eat(']')) return;
            do {
                out.items.emplace_back();
                value(out.items.back(), depth + 1);
            } while (ok_ && eat(','));
            if (!eat(']')) fail();
        } else if (ch == '"') {
            out.kind = Json::String;
            string(out.str);
        } else if (s_.substr(pos_, 4) == "null") {
            pos_ += 4;
            out.kind = Json::Null;
        } else if (s_.substr(pos_, 4) == "true") {
            pos_ += 4;
            out.kind = Json::Bool;
            out.num = 1;
        } else if (s_.substr(pos_, 5) == "false") {
            pos_ += 5;
            out.kind = Json::Bool;
            out.num = 0;
        } else if (ch == '-' || (ch >= '0' && ch <= '9')) {
            bool neg = ch == '-';
            if (neg) ++pos_;
            int64_t n = 0;
            size_t start = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') n = n * 10 + (s_[pos_++] - '0');
            if (pos_ == start) return fail();
            out.kind = Json::Number;
            out.num = neg ? -n : n;
        } else {
            fail();
        }
    }
};
