/*
 * Stores the children of JSON objects and arrays and looks them up by name or index. An object
 * keeps its members in a vector and a map from name to position in it; the two must change
 * together. The typed getters go through Get or At and then As, which checks the kind. The
 * pointers they return are borrowed and end with the member or its container.
 */
#include "json/Value.h"

namespace json {

namespace {

// Null passes through, so a failed lookup needs no test of its own. The caller must pair T with
// its own kind, or the cast is wrong. Nothing is converted: an Integer asked for as a Double gives
// null.
template <typename T> T* As(Value* value, Kind kind) {
    return value != nullptr && value->GetKind() == kind ? static_cast<T*>(value) : nullptr;
}

} // namespace

bool Object::Set(std::wstring_view name, std::unique_ptr<Value> value) {
    if (!value) {
        return false;
    }
    std::wstring key(name);
    auto found = index_.find(key);
    if (found != index_.end()) {
        // The member keeps its place, so the index stays right. Pointers to the old value are dead
        // after this.
        members_[found->second].second = std::move(value);
        return true;
    }
    // The size before the append is the new member's position, 0 for the first. The key is copied
    // here and moved on the next line, so the order matters.
    index_.emplace(key, members_.size());
    members_.emplace_back(std::move(key), std::move(value));
    return true;
}

void Object::SetInteger(std::wstring_view name, int64_t value) {
    Set(name, std::make_unique<Integer>(value));
}

void Object::SetBoolean(std::wstring_view name, bool value) {
    Set(name, std::make_unique<Boolean>(value));
}

void Object::SetString(std::wstring_view name, std::wstring value) {
    Set(name, std::make_unique<String>(std::move(value)));
}

// The map is keyed by std::wstring, so each lookup builds a string from the view.
Value* Object::Get(std::wstring_view name) const {
    auto found = index_.find(std::wstring(name));
    return found == index_.end() ? nullptr : members_[found->second].second.get();
}

Object* Object::GetObject(std::wstring_view name) const {
    return As<Object>(Get(name), Kind::Object);
}
Array* Object::GetArray(std::wstring_view name) const {
    return As<Array>(Get(name), Kind::Array);
}
String* Object::GetString(std::wstring_view name) const {
    return As<String>(Get(name), Kind::String);
}
Integer* Object::GetInteger(std::wstring_view name) const {
    return As<Integer>(Get(name), Kind::Integer);
}
Boolean* Object::GetBoolean(std::wstring_view name) const {
    return As<Boolean>(Get(name), Kind::Boolean);
}
Double* Object::GetDouble(std::wstring_view name) const {
    return As<Double>(Get(name), Kind::Double);
}

// Refusing null here and in Object::Set lets the writer follow every child pointer unchecked.
bool Array::Push(std::unique_ptr<Value> value) {
    if (!value) {
        return false;
    }
    elements_.push_back(std::move(value));
    return true;
}

Value* Array::At(size_t index) const {
    return index < elements_.size() ? elements_[index].get() : nullptr;
}
Integer* Array::AtInteger(size_t index) const {
    return As<Integer>(At(index), Kind::Integer);
}
String* Array::AtString(size_t index) const {
    return As<String>(At(index), Kind::String);
}
Array* Array::AtArray(size_t index) const {
    return As<Array>(At(index), Kind::Array);
}
Object* Array::AtObject(size_t index) const {
    return As<Object>(At(index), Kind::Object);
}

} // namespace json
