// ViewController: the playlist's records.
#include "shell/viewcontroller/ViewController.h"

void ViewController::initPlaylistTableView()
{
    // The playlist's live records come with the playlist.
}
