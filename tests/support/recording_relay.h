#pragma once
// A relay between the client and a real server: every call is passed on to the
// server and kept, so that a test can read what was sent (and that nothing was).
// An answer can be changed, or something done, on its way back.
#include "support/scripted_server.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class RecordingRelay {
public:
    // Sees each call and the real server's answer before the client does.
    using OnAnswer = std::function<void(const AlinanIstek &, DenemeSunucusu::Cevap &)>;

    explicit RecordingRelay(int serverPort, OnAnswer onAnswer = {})
        : relay_([serverPort, onAnswer = std::move(onAnswer)](const AlinanIstek &i) {
              DenemeSunucusu::Cevap cevap = GercekSunucuyaAktar(serverPort, i);
              if (onAnswer)
                  onAnswer(i, cevap);
              return cevap;
          })
    {}

    int port() const { return relay_.port(); }
    std::vector<AlinanIstek> istekler() const { return relay_.istekler(); }

    // The parameters of every call of one of `methods`, with its method, in order.
    std::vector<std::pair<std::string, QJsonArray>> calls(std::initializer_list<std::string> methods) const
    {
        std::vector<std::pair<std::string, QJsonArray>> v;
        for (const AlinanIstek &i : relay_.istekler())
            for (const std::string &m : methods)
                if (i.metod == m)
                    v.emplace_back(i.metod, QJsonDocument::fromJson(QByteArray::fromStdString(i.govde))
                                                .object()
                                                .value(QLatin1String("_parameters"))
                                                .toArray());
        return v;
    }

    // The parameters of every call of `method`, in order.
    std::vector<QJsonArray> calls(const std::string &method) const
    {
        std::vector<QJsonArray> v;
        for (auto &[m, parameters] : calls({method}))
            v.push_back(std::move(parameters));
        return v;
    }

private:
    DenemeSunucusu relay_;
};
