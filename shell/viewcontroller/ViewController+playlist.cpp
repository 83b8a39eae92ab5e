// ViewController: the playlist. Its entries are VideoInfomation records of the default database,
// read as a live list (dataResults) and shown in the split view's second pane as LSPlayListItem
// rows. A file the file manager opens is added (once), its facts read off the window's thread and
// written once no other program holds the database locked; a double click on an available row opens
// its video; next opens the entry after the current video; clearAll empties the list after asking;
// a row's close button removes its entry. The database is opened the first time the playlist is
// needed, so a run that never uses it makes no file.
#include "shell/viewcontroller/ViewController.h"

#include "ui_Main.h"

#include "engine/Tools.h"
#include "engine/URLAsset.h"
#include "engine/VideoFilterType.h"
#include "engine/VideoInfomation.h"
#include "platform/log/Log.h"
#include "platform/store/Database.h"
#include "platform/store/Results.h"
#include "platform/ui/AlertSheet.h"
#include "platform/ui/BackgroundWork.h"
#include "platform/ui/ConfirmSheet.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "shell/LSApplication.h"

#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using platform::store::Database;
using platform::store::Results;
using platform::ui::TableView;

namespace {

// The width the second pane opens to.
constexpr int playlistPaneWidth = 260;
// How often an entry held back by another program's lock on the database is tried again.
constexpr int playlistWriteRetryMs = 500;

// Whether the entry's video can be opened now: a local file that exists and can be read, or a
// web address.
bool isAddressAvailable(const QUrl& url)
{
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        return file.isFile() && file.isReadable();
    }
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

void ViewController::initPlaylistTableView()
{
    Database::Opened opened = Database::defaultDatabase({&VideoInfomation::staticMetaObject});
    if (!opened.database) {
        m_playlistError = opened.error;
        m_playlistErrorIsLock = opened.locked;
        platform::systemLog(platform::logStore(), QStringLiteral("Playlist: ") + opened.error);
        setDataResults(nullptr);
        return;
    }
    m_playlistError.clear();
    m_playlistErrorIsLock = false;
    setDataResults(opened.database->allObjects<VideoInfomation>());
}

void ViewController::setDataResults(std::unique_ptr<platform::store::Results> results)
{
    m_dataResults = std::move(results);
    if (m_dataResults)
        connect(m_dataResults.get(), &Results::changed, this, [this] {
            if (m_playlistTableView)
                reloadPlaylist();
        });
    if (m_playlistTableView)
        reloadPlaylist();
}

bool ViewController::preparePlaylist()
{
    if (!m_dataResults)
        initPlaylistTableView();
    return m_dataResults != nullptr;
}

TableView* ViewController::playlistTableView()
{
    if (!m_playlistTableView) {
        QWidget* pane = m_ui->rightPane;
        auto* layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
        m_playlistTableView = new TableView(pane);
        m_playlistTableView->setObjectName(QStringLiteral("playlistTableView"));
        m_playlistTableView->setRowHeight(64);
        layout->addWidget(m_playlistTableView);
        m_playlistTableView->setDoubleAction([this](TableView* table) { doubleClickTableViewRow(table); });
        m_playlistTableView->setDataSource(this);
    }
    return m_playlistTableView;
}

void ViewController::reloadPlaylist()
{
    TableView* table = playlistTableView();
    table->reloadData();
    // The entry of the video on screen is the selected one.
    table->selectRow(playlistIndexOfURL(m_currentURL));
}

void ViewController::refreshPlaylistAvailability()
{
    if (!m_playlistTableView)
        return;
    for (int row = 0; row < m_playlistTableView->numberOfRows(); ++row)
        if (auto* item = qobject_cast<LSPlayListItem*>(m_playlistTableView->viewAtColumnRow(0, row, false)))
            item->setIsItemAvailable(isAddressAvailable(item->url()));
}

int ViewController::playlistIndexOfURL(const QUrl& url) const
{
    if (!m_dataResults || url.isEmpty())
        return -1;
    const QString address = url.toString();
    for (qsizetype i = 0; i < m_dataResults->count(); ++i)
        if (auto record = m_dataResults->at<VideoInfomation>(i); record && record->url() == address)
            return int(i);
    return -1;
}

int ViewController::numberOfRowsInTableView(TableView*)
{
    return m_dataResults ? int(m_dataResults->count()) : 0;
}

QWidget* ViewController::tableViewViewForRow(TableView*, int row)
{
    std::unique_ptr<VideoInfomation> record = m_dataResults ? m_dataResults->at<VideoInfomation>(row) : nullptr;
    if (!record)
        return nullptr;
    auto* item = new LSPlayListItem;
    item->title()->setText(record->title());
    item->title()->setToolTip(record->title());
    item->totalTime()->setText(record->totalTime());
    item->sizeField()->setText(record->size());
    item->setUrl(QUrl(record->url()));
    item->setIsItemAvailable(isAddressAvailable(item->url()));
    item->setDelegate(this);
    return item;
}

void ViewController::doubleClickTableViewRow(TableView* tableView)
{
    LSApplication::share().setIsDoubleClickOpen(false);
    if (!tableView || tableView->selectedRow() == -1)
        return;
    auto* item = qobject_cast<LSPlayListItem*>(tableView->viewAtColumnRow(0, tableView->selectedRow(), true));
    // As the file is now: it may have gone since the row was made, and the row shows it.
    if (item)
        item->setIsItemAvailable(isAddressAvailable(item->url()));
    if (item && item->isItemAvailable())
        lsViewGetFileURL(item->url());
}

void ViewController::lsPlaylistItemDeleteCurrentItem(LSPlayListItem* item)
{
    if (!m_playlistTableView || !m_dataResults)
        return;
    for (int row = 0; row < m_playlistTableView->numberOfRows(); ++row) {
        if (m_playlistTableView->viewAtColumnRow(0, row, false) != item)
            continue;
        if (auto record = m_dataResults->at<VideoInfomation>(row))
            m_dataResults->database()->remove(*record);
        return;
    }
}

void ViewController::showOrHidePlaylist(QObject*)
{
    platform::ui::SplitView* split = splitView();
    if (!split)
        return;
    const bool collapsed = split->sizes().value(1) == 0;
    if (!collapsed) {
        split->setPositionOfDividerAtIndex(split->width(), 0);
        return;
    }
    if (!preparePlaylist())
        platform::ui::showAlertSheet(m_view, tr("无法打开播放列表：") + m_playlistError);
    reloadPlaylist();
    // An empty pane must not pass for an empty list: rows that exist but cannot be read are told.
    if (m_dataResults && !m_dataResults->lastError().isEmpty())
        platform::ui::showAlertSheet(m_view, tr("无法打开播放列表：") + m_dataResults->lastError());
    split->setPositionOfDividerAtIndex(std::max(0, split->width() - playlistPaneWidth), 0);
}

void ViewController::clearAll(QObject*)
{
    if (!preparePlaylist() || m_dataResults->isEmpty())
        return;
    platform::ui::askForConfirmation(m_view, tr("确定要清空播放列表吗？"), tr("清空"), [this] {
        if (m_dataResults && !m_dataResults->database()->removeAll(VideoInfomation::staticMetaObject))
            platform::ui::showAlertSheet(m_view, tr("无法清空播放列表：") + m_dataResults->database()->lastError());
    });
}

void ViewController::next(QObject*)
{
    if (!preparePlaylist())
        return;
    // The entry after the current video's (the first one when the video is not in the list),
    // passing over those whose file cannot be opened.
    for (qsizetype i = playlistIndexOfURL(m_currentURL) + 1; i < m_dataResults->count(); ++i) {
        auto record = m_dataResults->at<VideoInfomation>(i);
        const QUrl url(record ? record->url() : QString());
        if (!isAddressAvailable(url))
            continue;
        lsViewGetFileURL(url);
        if (m_playlistTableView)
            m_playlistTableView->selectRow(playlistIndexOfURL(m_currentURL));
        return;
    }
}

void ViewController::playlistDataAddToDatabase()
{
    const QStringList paths = LSApplication::share().filePaths();
    if (paths.isEmpty())
        return;
    const QFileInfo file(paths.first());
    // Only what can be played again from the list: an existing file of an accepted kind.
    if (!file.isFile() || VideoFilterType::filterURLs(QStringList{file.absoluteFilePath()}).isEmpty())
        return;
    const QString path = file.canonicalFilePath();
    const QString address = QUrl::fromLocalFile(path).toString();
    if (std::any_of(m_unwrittenPlaylistEntries.begin(), m_unwrittenPlaylistEntries.end(),
                    [&address](const PlaylistEntry& entry) { return entry.url == address; }))
        return;
    // The duration and the picture size are read from the file, which may lie on a share that is
    // slow to answer or stops answering: read on a thread of their own, never the window's. The
    // entries are written in the order they were handed over, whichever is read first.
    m_unwrittenPlaylistEntries.push_back({address});
    platform::ui::runInBackground<PlaylistEntry>(
        this,
        [path, address] {
            return PlaylistEntry{address, true, Tools::getVideoNameByPath(path),
                                 URLAsset().getTotalTimeFromUrl(QUrl(address)), Tools::getVideoFileSizeInfoByPath(path)};
        },
        [this](PlaylistEntry read) {
            for (PlaylistEntry& entry : m_unwrittenPlaylistEntries)
                if (entry.url == read.url && !entry.isRead) {
                    entry = std::move(read);
                    break;
                }
            writePlaylistEntries();
        });
}

void ViewController::writePlaylistEntries()
{
    if (m_unwrittenPlaylistEntries.empty() || !m_unwrittenPlaylistEntries.front().isRead)
        return;
    if (!preparePlaylist()) {
        if (m_playlistErrorIsLock)
            return writePlaylistEntriesLater();
        // The reason is in the log, from the database; entries still being read follow.
        std::erase_if(m_unwrittenPlaylistEntries, [](const PlaylistEntry& entry) { return entry.isRead; });
        return;
    }
    while (!m_unwrittenPlaylistEntries.empty() && m_unwrittenPlaylistEntries.front().isRead) {
        const PlaylistEntry& entry = m_unwrittenPlaylistEntries.front();
        if (playlistIndexOfURL(QUrl(entry.url)) == -1) {
            VideoInfomation record;
            record.setTitle(entry.title);
            record.setTotalTime(entry.totalTime);
            record.setSize(entry.size);
            record.setUrl(entry.url);
            // Held by another program: kept, and written once it lets go. Any other failure is
            // logged by the database, and the entry is not tried again.
            if (!m_dataResults->database()->add(record) && m_dataResults->database()->lastErrorIsLock())
                return writePlaylistEntriesLater();
        }
        m_unwrittenPlaylistEntries.erase(m_unwrittenPlaylistEntries.begin());
    }
}

void ViewController::writePlaylistEntriesLater()
{
    if (m_playlistWriteIsScheduled)
        return;
    m_playlistWriteIsScheduled = true;
    platform::systemLog(platform::logStore(),
                        QStringLiteral("Playlist: the database is locked by another program; %1 entries wait")
                            .arg(m_unwrittenPlaylistEntries.size()));
    QTimer::singleShot(playlistWriteRetryMs, this, [this] {
        m_playlistWriteIsScheduled = false;
        writePlaylistEntries();
    });
}
