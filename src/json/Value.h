#pragma once
// <windows.h> defines GetObject as a macro for the GDI call; it is included
// here first and the macro removed so that Object::GetObject means the same in
// every file. GDI code calls GetObjectW by its full name.
#include <windows.h>
#undef GetObject

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace json {

enum class Kind : int { Null = 0, Boolean = 1, Integer = 2, Double = 3, String = 4, Object = 5, Array = 6 };

class Object;
class Array;
class String;
class Integer;
class Boolean;
class Double;

// Base of every JSON value. A container owns its children; a parsed root is
// owned by whoever parsed it.
class Value {
public:
    explicit Value(Kind kind) : kind_(kind) {}
    virtual ~Value() = default;
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    // Appends the compact JSON text of this value to `text`.
    virtual void ToText(std::wstring& text) const = 0;

    Kind GetKind() const { return kind_; }

private:
    Kind kind_;
};

class Null final : public Value {
public:
    Null() : Value(Kind::Null) {}
    void ToText(std::wstring& text) const override;
};

class Boolean final : public Value {
public:
    explicit Boolean(bool value) : Value(Kind::Boolean), value_(value) {}
    void ToText(std::wstring& text) const override;
    bool Get() const { return value_; }

private:
    bool value_;
};

class Integer final : public Value {
public:
    explicit Integer(int64_t value) : Value(Kind::Integer), value_(value) {}
    void ToText(std::wstring& text) const override;
    int64_t Get() const { return value_; }

private:
    int64_t value_;
};

class Double final : public Value {
public:
    explicit Double(double value) : Value(Kind::Double), value_(value) {}
    void ToText(std::wstring& text) const override;
    double Get() const { return value_; }

private:
    double value_;
};

class String final : public Value {
public:
    explicit String(std::wstring value) : Value(Kind::String), value_(std::move(value)) {}
    void ToText(std::wstring& text) const override;
    const std::wstring& Get() const { return value_; }

private:
    std::wstring value_;
};

// Members are found through a hash map; they are kept (and written) in the
// order they were first stored, so saved files read the way they were built.
class Object final : public Value {
public:
    using Member = std::pair<std::wstring, std::unique_ptr<Value>>;

    Object() : Value(Kind::Object) {}
    void ToText(std::wstring& text) const override;

    // Stores `value` under `name`, replacing (and destroying) an earlier member
    // of that name. A null value is refused.
    bool Set(std::wstring_view name, std::unique_ptr<Value> value);
    void SetInteger(std::wstring_view name, int64_t value);
    void SetBoolean(std::wstring_view name, bool value);
    void SetString(std::wstring_view name, std::wstring value);

    // Null when the member is absent or has another kind.
    Value* Get(std::wstring_view name) const;
    Object* GetObject(std::wstring_view name) const;
    Array* GetArray(std::wstring_view name) const;
    String* GetString(std::wstring_view name) const;
    Integer* GetInteger(std::wstring_view name) const;
    Boolean* GetBoolean(std::wstring_view name) const;
    Double* GetDouble(std::wstring_view name) const;

    size_t Count() const { return members_.size(); }
    const std::vector<Member>& Members() const { return members_; }

private:
    std::vector<Member> members_;
    std::unordered_map<std::wstring, size_t> index_;
};

class Array final : public Value {
public:
    Array() : Value(Kind::Array) {}
    void ToText(std::wstring& text) const override;

    // Appends; a null value is refused.
    bool Push(std::unique_ptr<Value> value);

    size_t Count() const { return elements_.size(); }
    // Null when the index is out of range or the element has another kind.
    Value* At(size_t index) const;
    Integer* AtInteger(size_t index) const;
    String* AtString(size_t index) const;
    Array* AtArray(size_t index) const;
    Object* AtObject(size_t index) const;

private:
    std::vector<std::unique_ptr<Value>> elements_;
};

// The compact JSON text of a value and everything below it.
std::wstring ToText(const Value& value);

// The root of `text` when it is an object (or array); null for empty text or a
// root of another kind, or a text that ends before its root is complete (a
// file cut short). Otherwise the reader is lenient: malformed input yields what
// could be read before the fault.
std::unique_ptr<Object> ParseObject(std::wstring_view text);
std::unique_ptr<Array> ParseArray(std::wstring_view text);

// The deepest nesting the reader follows; deeper levels end the document.
constexpr int kMaxNesting = 512;

// Whether the arrays and objects of a JSON text nest deeper than `limit`
// levels. Brackets inside strings do not count; the text need not be valid.
[[nodiscard]] bool NestsDeeperThan(std::wstring_view text, int limit);

} // namespace json
