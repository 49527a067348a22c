// A label printer on 127.0.0.1 for trying the program by hand: it takes the raw ESC/POS stream of
// every connection and writes each job to the output folder as the raw bytes, the byte stream read as
// tokens, and a PNG of its raster image when it has one; one console line per job.
//
//     fake_label_printer --port 9100 --out /tmp/labels
//
// A job ends at a silence of 100 ms or at the close of its connection: the program pauses 150 ms
// between the jobs of one connection.
#include "escpos_dump.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <chrono>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto jobSilence = 100ms;

void say(const QString &line) {
    QTextStream(stdout) << line << Qt::endl;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One connection: collects bytes and writes a job out after each silence and at the close.
class PrinterConnection : public QObject {
public:
    PrinterConnection(QTcpSocket *socket, int number, QDir out)
        : QObject(socket)
        , _socket(socket)
        , _number(number)
        , _out(std::move(out)) {
        _silence.setSingleShot(true);
        _silence.setInterval(jobSilence);
        connect(&_silence, &QTimer::timeout, this, &PrinterConnection::finishJob);
        connect(socket, &QTcpSocket::readyRead, this, [this] {
            _job += _socket->readAll();
            _silence.start();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            _job += _socket->readAll();
            finishJob();
            say(u"FakeLabelPrinter: connection %1 closed after %2 job(s)"_s.arg(_number).arg(_jobs));
            _socket->deleteLater();
        });
    }

private:
    void finishJob() {
        _silence.stop();
        if (_job.isEmpty())
            return;
        ++_jobs;
        const QString stem = _out.filePath(u"connection-%1-job-%2"_s.arg(_number).arg(_jobs));
        bool written =
            writeFile(stem + u".bin"_s, _job) && writeFile(stem + u".txt"_s, EscPosDump::text(_job).toUtf8());
        QString image;
        const MonoBitmap bitmap = EscPosDump::rasterBitmap(_job);
        if (bitmap.height > 0) {
            written = EscPosDump::writePng(bitmap, stem + u".png"_s) && written;
            image = u", raster %1x%2"_s.arg(bitmap.bytesPerRow * 8).arg(bitmap.height);
        }
        say(u"FakeLabelPrinter: connection %1 job %2: %3 bytes%4 -> %5.*%6"_s.arg(_number)
                .arg(_jobs)
                .arg(_job.size())
                .arg(image, stem, written ? QString() : u" (NOT all files written)"_s));
        _job.clear();
    }

    QTcpSocket *const _socket;
    const int _number;
    const QDir _out;
    QByteArray _job;
    QTimer _silence;
    int _jobs = 0;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"A label printer on 127.0.0.1 that writes every job it receives to a folder."_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(u"port"_s, u"The TCP port to listen on (default 9100)."_s, u"port"_s,
                                        u"9100"_s);
    const QCommandLineOption outOption(u"out"_s, u"The folder the jobs are written to (created if needed)."_s,
                                       u"folder"_s);
    parser.addOption(portOption);
    parser.addOption(outOption);
    parser.process(app);

    bool portIsNumber = false;
    const uint port = parser.value(portOption).toUInt(&portIsNumber);
    if (!portIsNumber || port > 65535) {
        std::fprintf(stderr, "fake_label_printer: --port needs a number from 0 to 65535\n");
        return 2;
    }
    if (!parser.isSet(outOption)) {
        std::fprintf(stderr, "fake_label_printer: --out <folder> is required\n");
        return 2;
    }
    const QDir out(parser.value(outOption));
    if (!out.mkpath(u"."_s)) {
        std::fprintf(stderr, "fake_label_printer: cannot create the folder %s\n", qPrintable(out.path()));
        return 1;
    }

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, quint16(port))) {
        std::fprintf(stderr, "fake_label_printer: cannot listen on 127.0.0.1:%u: %s\n", port,
                     qPrintable(server.errorString()));
        return 1;
    }
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            ++connections;
            new PrinterConnection(socket, connections, out);
        }
    });
    say(u"FakeLabelPrinter: listening on 127.0.0.1:%1, writing jobs to %2"_s.arg(server.serverPort())
            .arg(QDir::toNativeSeparators(out.absolutePath())));
    return app.exec();
}
