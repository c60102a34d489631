// The texts of the program's message boxes, as the tests expect them, in
// code page 932.
#pragma once

// The change run's.
inline constexpr char kNoDirectory[] =
    "壁紙ディレクトリが設定されていません。\r\nShiftを押しながら起動し、設定画面を開いて設定して下さい";
inline constexpr char kNotDirectory[] =
    "設定された壁紙ディレクトリは“ディレクトリではありません”。再度設定を行って下さい。";
inline constexpr char kNoManager[] = "CSusiePluginManagerオブジェクト生成に失敗しました";
inline constexpr char kOnlyCurrent[] = "現在使用している壁紙一つのみが列挙されました。\r\n変更せず終了します";
inline constexpr char kNoneListed[] =
    "壁紙を列挙出来ませんでした\r\n壁紙が存在しないか、解像度に合う壁紙が存在しません\r\n"
    "また、設定画面を開いて設定を見直して下さい";
inline constexpr char kNoneSettable[] =
    "壁紙を設定出来ませんでした\r\n列挙された壁紙はどれも読み込めないか変換出来ないため、変更せず終了します";

// Start-up's, for a switch it does not know, which follows the text.
inline constexpr char kUnknownSwitch[] =
    "使えるスイッチは次の通りです\r\n\r\n"
    "/change　壁紙を変更する\r\n"
    "/previous　前の壁紙に戻す\r\n"
    "/never　表示中の壁紙を今後使わない\r\n"
    "/open　表示中の画像を開く\r\n"
    "/show　表示中の画像をフォルダで表示する\r\n"
    "/favorite　表示中の画像をお気に入りにコピーする\r\n"
    "/recycle　表示中の画像をごみ箱に移動する\r\n"
    "/never:2、/open:2 など　2番目の画面の画像に対して行う\r\n"
    "/settings　設定画面を開く\r\n"
    "/quiet　メッセージを表示しない\r\n\r\n"
    "次のスイッチは分かりません: ";

// The settings dialog's.
inline constexpr char kSaveFailed[] = "設定の保存に失敗しました\r\noption.iniに書き込めるか確認して下さい";
inline constexpr char kFormatsCaption[] = "現在の対応形式";

// Where the program keeps its files.
inline constexpr char kNoDataFolder[] =
    "設定や変換した壁紙などのファイルを置くフォルダがありません\r\n"
    "実行ファイルのフォルダに書き込めず、ユーザーごとのフォルダ(%LOCALAPPDATA%\\Velmora)も"
    "作成または使用できないため、何も変更せず終了します";
inline constexpr char kSavedElsewhere[] = "実行ファイルのフォルダに書き込めないため、設定を次の場所に保存しました\r\n";
inline constexpr char kSavedCaption[] = "設定の保存";

// A run's, when a file that another program holds stops it.
inline constexpr char kSettingsUnreadable[] =
    "設定ファイル(option.ini)を読み込めませんでした\r\n"
    "他のプログラムが使用中の可能性があります。壁紙は変更せず終了します";
inline constexpr char kSetAsideUnreadable[] =
    "今後使わない壁紙の一覧(never.txt)を読み込めませんでした\r\n"
    "他のプログラムが使用中の可能性があります。壁紙は変更せず終了します";
inline constexpr char kConvertedHeld[] =
    "変換した壁紙(convert.bmp)を書き込めませんでした\r\n"
    "他のプログラムが使用中か、読み取り専用の可能性があります。壁紙は変更せず終了します";
inline constexpr char kMonitorFileHeld[] =
    "画面ごとに変換した壁紙(monitor_X_Y_WxH.bmp)を書き込めませんでした\r\n"
    "他のプログラムが使用中か、読み取り専用の可能性があります。壁紙は変更せず終了します";
