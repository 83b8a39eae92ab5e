#pragma once
// A live result list of the object-model layer: all records of one class in the default database,
// kept up to date. Its smallest form for now: the field that will hold one can be declared; the
// records come with the playlist.

namespace platform::store {

class Results {
public:
    Results() = default;
};

} // namespace platform::store
