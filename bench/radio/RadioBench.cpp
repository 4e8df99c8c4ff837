// Radio view figures (offscreen, no network; the stations' lookups meet a tool that does not exist):
//   LoadStations/<n>: n saved stations read from the library, their tiles made, laid out and painted,
//   and all of it freed again (each tile's lookup stopped).
//   Relayout/<n>: the view resized with n station tiles on it.

#include "player/PlayerFrame.h"
#include "radio/Radio.h"
#include "storage/DB.h"
#include "storage/SqlQuery.h"
#include "views/radio/RadioView.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

TRadioConfig Config()
{
    TRadioConfig config;
    config.FFInfoTool = QStringLiteral("/nonexistent/ffinfo");
    config.PlayNowIntervalMs = 3600000;
    return config;
}

// A library with n saved stations.
struct TLibrary {
    explicit TLibrary(int n)
    {
        Path = Folder.filePath("data");
        QFile::copy(TUNELARK_BENCH_BLANK_DB, Path);
        QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner);
        TSqlConnection connection("bench", Path);
        connection.ExecDirect("BEGIN");
        for (int i = 0; i < n; ++i)
            TSqlQuery(connection, "add", "INSERT INTO Radio (id_type, name, stream) VALUES (2, :n, :s)")
                .Bind("n", QString("Station %1").arg(i))
                .Bind("s", QString("http://127.0.0.1:1/%1").arg(i))
                .Exec();
        connection.ExecDirect("COMMIT");
    }
    QTemporaryDir Folder;
    QString Path;
};

void LoadStations(benchmark::State &state)
{
    TLibrary library(int(state.range(0)));
    TDB db(library.Path);
    db.Connect();
    TPlayerFrame player(&db);
    for (auto _ : state) {
        TRadio radio(&db, &player, Config());
        radio.LoadFromDB();
        TRadioView view(&radio);
        view.resize(1600, 900);
        view.show();
        view.grab();
        benchmark::DoNotOptimize(radio.StreamItems().size());
    }
}

void Relayout(benchmark::State &state)
{
    TLibrary library(int(state.range(0)));
    TDB db(library.Path);
    db.Connect();
    TPlayerFrame player(&db);
    TRadio radio(&db, &player, Config());
    radio.LoadFromDB();
    TRadioView view(&radio);
    view.show();
    int height = 700;
    for (auto _ : state) {
        height = height == 700 ? 900 : 700;
        view.resize(1600, height);
        QCoreApplication::processEvents();
    }
}

} // namespace

BENCHMARK(LoadStations)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(Relayout)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
