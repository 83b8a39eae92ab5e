<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AppDelegate</name>
    <message>
        <source>找不到可以打开帮助页面的浏览器,请手动打开：
%1</source>
        <translation>No web browser was found to open the help page. Open it by hand:
%1</translation>
    </message>
</context>
<context>
    <name>ColorPanelViewController</name>
    <message>
        <source>深色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>极深色</source>
        <translation>Ultra dark</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Velmora 播放视频，预览滤镜，并导出剪切、加滤镜后的副本。</source>
        <translation>Velmora plays a video, previews filters on it and exports a trimmed, filtered copy.</translation>
    </message>
    <message>
        <source>要打开的视频：路径、file:// 地址，或 %1: 协议的地址。</source>
        <translation>A video to open: a path, a file:// address, or an address of the %1: scheme.</translation>
    </message>
</context>
<context>
    <name>CutVideoController</name>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>开始时间（秒）</source>
        <translation>Start (seconds)</translation>
    </message>
    <message>
        <source>Start of the trim, in seconds</source>
        <translation>Start of the trim, in seconds</translation>
    </message>
    <message>
        <source>长度</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>剪切长度（秒）</source>
        <translation>Length (seconds)</translation>
    </message>
    <message>
        <source>Length of the trim, in seconds</source>
        <translation>Length of the trim, in seconds</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>FIlterViewController</name>
    <message>
        <source>原图</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>伽马线</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>反色</source>
        <translation>Invert</translation>
    </message>
    <message>
        <source>褐色怀旧</source>
        <translation>Sepia</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Greyscale</translation>
    </message>
    <message>
        <source>色彩</source>
        <extracomment>The caption of the colour histogram&apos;s image (the filter &quot;色彩直方图&quot;).</extracomment>
        <translation>Histogram</translation>
    </message>
    <message>
        <source>RGB</source>
        <translation>RGB</translation>
    </message>
    <message>
        <source>单色</source>
        <translation>Monochrome</translation>
    </message>
    <message>
        <source>漫画反色</source>
        <translation>Comic invert</translation>
    </message>
</context>
<context>
    <name>FilterCatalogue</name>
    <message>
        <source>原图</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>伽马线</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>反色</source>
        <translation>Invert</translation>
    </message>
    <message>
        <source>褐色怀旧</source>
        <translation>Sepia</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Greyscale</translation>
    </message>
    <message>
        <source>色彩直方图</source>
        <translation>Histogram</translation>
    </message>
    <message>
        <source>RGB</source>
        <translation>RGB</translation>
    </message>
    <message>
        <source>单色</source>
        <translation>Monochrome</translation>
    </message>
    <message>
        <source>漫画反色</source>
        <translation>Comic invert</translation>
    </message>
</context>
<context>
    <name>LSPlayListItem</name>
    <message>
        <source>从播放列表中移除</source>
        <translation>Remove from the playlist</translation>
    </message>
    <message>
        <source>文件不可用</source>
        <translation>The file is not available</translation>
    </message>
</context>
<context>
    <name>Localizable</name>
    <message>
        <source>Speed</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Speed Normal</source>
        <translation>Normal speed</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>Play/Pause</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Open a video</source>
        <translation>Open a video</translation>
    </message>
    <message>
        <source>滤镜</source>
        <translation>Filters</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>Filters</translation>
    </message>
    <message>
        <source>剪切</source>
        <translation>Trim</translation>
    </message>
    <message>
        <source>Trim</source>
        <translation>Trim</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>皮肤</source>
        <translation>Skin</translation>
    </message>
    <message>
        <source>Skin</source>
        <translation>Skin</translation>
    </message>
    <message>
        <source>播放列表</source>
        <translation>Playlist</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>Playlist</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>打开(&amp;O)…</source>
        <translation>&amp;Open…</translation>
    </message>
    <message>
        <source>删除所有记录(&amp;D)</source>
        <translation>&amp;Delete All Records</translation>
    </message>
    <message>
        <source>退出(&amp;Q)</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>播放(&amp;P)</source>
        <translation>&amp;Playback</translation>
    </message>
    <message>
        <source>播放/暂停(&amp;P)</source>
        <translation>&amp;Play/Pause</translation>
    </message>
    <message>
        <source>下一个视频(&amp;N)</source>
        <translation>&amp;Next Video</translation>
    </message>
    <message>
        <source>后退10秒(&amp;B)</source>
        <translation>10 Seconds &amp;Back</translation>
    </message>
    <message>
        <source>前进10秒(&amp;F)</source>
        <translation>10 Seconds &amp;Forward</translation>
    </message>
    <message>
        <source>音量减小(&amp;D)</source>
        <translation>Sound &amp;Down</translation>
    </message>
    <message>
        <source>音量增大(&amp;U)</source>
        <translation>Sound &amp;Up</translation>
    </message>
    <message>
        <source>显示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>皮肤(&amp;S)…</source>
        <translation>&amp;Skin…</translation>
    </message>
    <message>
        <source>播放列表(&amp;L)</source>
        <translation>&amp;Playlist</translation>
    </message>
    <message>
        <source>播放器窗口(&amp;W)</source>
        <translation>Player &amp;Window</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Velmora 帮助(&amp;H)</source>
        <translation>Velmora &amp;Help</translation>
    </message>
    <message>
        <source>保存(&amp;S)…</source>
        <translation>&amp;Save…</translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>剪切(&amp;T)…</source>
        <translation>&amp;Trim…</translation>
    </message>
    <message>
        <source>滤镜(&amp;F)…</source>
        <translation>&amp;Filters…</translation>
    </message>
    <message>
        <source>全屏(&amp;F)</source>
        <translation>&amp;Full Screen</translation>
    </message>
</context>
<context>
    <name>ViewController</name>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>您还没有编辑视频!</source>
        <translation>You have not edited the video yet!</translation>
    </message>
    <message>
        <source>您还没有打开视频!</source>
        <translation>You have not opened a video yet!</translation>
    </message>
    <message>
        <source>选择你要保存的文件路径</source>
        <translation>Choose where to save the file</translation>
    </message>
    <message>
        <source>没有选择滤镜,无法导出视频</source>
        <translation>No filter is chosen, so the video cannot be exported</translation>
    </message>
    <message>
        <source>导出成功</source>
        <translation>Export finished</translation>
    </message>
    <message>
        <source>正在导出视频,请等待导出结束</source>
        <translation>A video is being exported; please wait until the export ends</translation>
    </message>
    <message>
        <source>请选择导出视频的文件路径</source>
        <translation>Please choose the file to export the video to</translation>
    </message>
    <message>
        <source>不能导出到正在读取的视频,请选择其他文件路径</source>
        <translation>Cannot export to the video being read; please choose another file</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>Export failed</translation>
    </message>
    <message>
        <source>导出失败
%1</source>
        <translation>Export failed
%1</translation>
    </message>
    <message>
        <source>正在导出视频</source>
        <translation>Exporting the video</translation>
    </message>
    <message>
        <source>导出超时,视频过长或格式不支持</source>
        <translation>The export timed out: the video is too long or its format is not supported</translation>
    </message>
    <message>
        <source>所选时间段内没有画面和声音,请重新选择剪辑范围</source>
        <translation>The chosen range holds no picture and no sound; choose another range</translation>
    </message>
    <message>
        <source>无法播放该视频</source>
        <translation>This video cannot be played</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>The file does not exist</translation>
    </message>
    <message>
        <source>文件是空的(0 字节)</source>
        <translation>The file is empty (0 bytes)</translation>
    </message>
    <message>
        <source>文件已损坏或不是视频文件</source>
        <translation>The file is damaged or is not a video file</translation>
    </message>
    <message>
        <source>无法打开播放列表：</source>
        <translation>Cannot open the playlist: </translation>
    </message>
    <message>
        <source>确定要清空播放列表吗？</source>
        <translation>Remove every video from the playlist?</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>无法清空播放列表：</source>
        <translation>Cannot clear the playlist: </translation>
    </message>
    <message>
        <source>无法打开该网络地址</source>
        <translation>The web address cannot be opened</translation>
    </message>
    <message>
        <source>没有读取该文件的权限</source>
        <translation>You do not have permission to read the file</translation>
    </message>
    <message>
        <source>这个文件只有声音,没有可以加滤镜的画面</source>
        <translation>The file holds sound only: there is no picture to put a filter on</translation>
    </message>
    <message>
        <source>这个视频是导出用的临时文件,请先把它复制到其他位置</source>
        <translation>This video is the temporary file that exports use: copy it somewhere else first</translation>
    </message>
    <message>
        <source>剪辑范围(从第 %1 秒起,长 %2 秒)不在这个视频里:这个视频只有 %3 秒。请重新选择剪辑范围</source>
        <translation>The trim range (%2 s from %1 s) lies outside this video, which is only %3 s long. Choose another range</translation>
    </message>
    <message>
        <source>磁盘空间不足,导出的视频没能写完</source>
        <translation>The disk is full: the exported video could not be written whole</translation>
    </message>
    <message>
        <source>所选的文件夹已不存在,请选择其他位置</source>
        <translation>The chosen folder no longer exists; choose another place</translation>
    </message>
    <message>
        <source>无法在所选的文件夹中写入文件,请选择其他位置</source>
        <translation>Files cannot be written in the chosen folder; choose another place</translation>
    </message>
    <message>
        <source>写入导出的视频时出错,请检查磁盘后重试</source>
        <translation>Writing the exported video failed; check the disk and try again</translation>
    </message>
    <message>
        <source>视频文件已被移动或删除</source>
        <translation>The video file has been moved or deleted</translation>
    </message>
    <message>
        <source>这个视频里没有可以导出的画面</source>
        <translation>This video holds no picture to export</translation>
    </message>
    <message>
        <source>视频文件已损坏或在导出时被改动,无法完整读取</source>
        <translation>The video file is damaged or was changed during the export and cannot be read whole</translation>
    </message>
    <message>
        <source>内存不足,无法完成导出</source>
        <translation>There is not enough memory to finish the export</translation>
    </message>
    <message>
        <source>程序内部出错,无法完成导出</source>
        <translation>An internal error of the program stopped the export</translation>
    </message>
    <message>
        <source>视频</source>
        <translation>Videos</translation>
    </message>
    <message>
        <source>所有文件</source>
        <translation>All Files</translation>
    </message>
    <message>
        <source>这是一个文件夹,不是视频文件</source>
        <translation>This is a folder, not a video file</translation>
    </message>
    <message>
        <source>这是一个命名管道,不是视频文件</source>
        <translation>This is a named pipe, not a video file</translation>
    </message>
    <message>
        <source>这是一个套接字,不是视频文件</source>
        <translation>This is a socket, not a video file</translation>
    </message>
    <message>
        <source>这是一个设备,不是视频文件</source>
        <translation>This is a device, not a video file</translation>
    </message>
    <message>
        <source>视频还没有打开,请等它开始播放后再导出</source>
        <translation>The video has not opened yet: export it once it plays</translation>
    </message>
    <message>
        <source>这个视频文件不完整,只有前 %1 秒的内容,所选时间段超出了这部分</source>
        <translation>The video file is incomplete: it holds only its first %1 s, and the chosen range goes past them</translation>
    </message>
    <message>
        <source>音量 %1%</source>
        <translation>Volume %1%</translation>
    </message>
</context>
</TS>
