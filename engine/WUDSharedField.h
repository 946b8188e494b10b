// Relaxed atomic access to the fields of the settings records, which a setting change writes on
// one thread while others read them (the audio thread as it renders, the editor, the state
// save). The records stay plain byte-exact structs: std::atomic_ref works on their own fields in
// place, so each value is read and written whole, with no lock and no order against other fields.
//
// The rule: once an instrument can render, every access to a record field that some thread may
// change goes through WUDLoadField / WUDStoreField, on every side; a whole record is read with
// WUDLoadRecord. Only a load or a state restore, which run while no block renders and the editor
// is kept away, write records plainly.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

// The field types of the records that threads share.
template <typename T>
concept WUDSharedFieldType =
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> || std::is_same_v<T, float>;

// A field the audio thread reads must never be behind a lock, and atomic_ref needs no more than
// the alignment the fields have in the records.
template <WUDSharedFieldType T>
constexpr bool WUDSharedFieldFits = std::atomic_ref<T>::is_always_lock_free &&
                                    alignof(T) >= std::atomic_ref<T>::required_alignment;
static_assert(WUDSharedFieldFits<std::int32_t> && WUDSharedFieldFits<std::uint32_t> &&
              WUDSharedFieldFits<float>);

template <WUDSharedFieldType T> inline T WUDLoadField(const T& field)
{
    // atomic_ref wants a mutable object; a load never writes through it.
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

template <WUDSharedFieldType T> inline void WUDStoreField(T& field, std::type_identity_t<T> value)
{
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

// Every member of a record, in order, as a tuple of member pointers (reserved blocks included):
// specialised beside each record, so that the field-by-field copy below misses none.
template <typename Record> struct WUDRecordMembers;

// The bytes that the listed members cover: the record's size when the list is complete.
template <typename Record> constexpr std::size_t WUDRecordMemberBytes()
{
    return std::apply([](auto... member) { return (sizeof(std::declval<Record&>().*member) + ...); },
                      WUDRecordMembers<Record>::members);
}

// A copy of a live record, field by field, each field read whole: the same bytes as a plain copy
// would give when nothing writes meanwhile. Reserved blocks are copied plainly, as nothing writes
// them once the record is in use.
template <typename Record> Record WUDLoadRecord(const Record& live)
{
    static_assert(WUDRecordMemberBytes<Record>() == sizeof(Record), "a member is missing from the list");
    Record copy;
    std::apply(
        [&](auto... member)
        {
            auto copyMember = [&](auto pointer)
            {
                auto& to = copy.*pointer;
                const auto& from = live.*pointer;
                if constexpr (std::is_array_v<std::remove_reference_t<decltype(to)>>)
                    std::memcpy(&to, &from, sizeof to);
                else
                    to = WUDLoadField(from);
            };
            (copyMember(member), ...);
        },
        WUDRecordMembers<Record>::members);
    return copy;
}
