// Builds the language, resource and run-time libraries from resources/.
//   vez_resbuild --source <resources> --stage <scratch> --out <program folder> [--rcc <rcc>]
// Without --rcc it only checks the sources.
#include "ResBuild.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    resbuild::Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& name = args.at(i);
        const QString& value = args.at(i + 1);
        if (name == QLatin1String("--source"))
            o.sourceDir = value;
        else if (name == QLatin1String("--stage"))
            o.stageDir = value;
        else if (name == QLatin1String("--out"))
            o.outDir = value;
        else if (name == QLatin1String("--rcc"))
            o.rccPath = value;
    }
    QTextStream err(stderr);
    if (o.sourceDir.isEmpty() || o.stageDir.isEmpty() || o.outDir.isEmpty()) {
        err << "usage: vez_resbuild --source DIR --stage DIR --out DIR [--rcc RCC]\n";
        return 2;
    }
    const resbuild::Result r = resbuild::build(o);
    for (const QString& e : r.errors)
        err << "resources: error: " << e << '\n';
    return r.ok ? 0 : 1;
}
