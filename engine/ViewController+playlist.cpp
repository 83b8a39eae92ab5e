// ViewController: the playlist's records.
#include "shell/ViewController.h"

void ViewController::initPlaylistTableView()
{
    // The playlist's live records come with the playlist.
}
