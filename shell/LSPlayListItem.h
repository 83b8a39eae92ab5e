#pragma once
// A row of a playlist table, and the protocol of a row's delegate. Their smallest form for now:
// the fields and the adoption can be declared; the row comes with the playlist.

class LSPlayListItem;

class LSPlaylistItemDelegate {
public:
    virtual ~LSPlaylistItemDelegate() = default;
};

class LSPlayListItem {
public:
    LSPlayListItem() = default;
};
