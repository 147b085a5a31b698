#include "sphinxdecoder.h"

#include <sphinxbase/err.h>

#include <mutex>

namespace devbridge {

QByteArray sphinxModelPath(const char *relative)
{
    return QByteArray(KELVO_POCKETSPHINX_MODELDIR) + '/' + relative;
}

SphinxDecoder makeSphinxDecoder(const std::vector<QByteArray> &extra)
{
    // The library logs into one file shared by the whole process, and a decoder given a
    // log file of its own closes that file and opens another: decoders set up side by side
    // on several threads closed one file twice and hung the C library's list of open
    // files. So its log is switched off once for all, and decoders are set up one at a
    // time; they decode side by side.
    static std::once_flag silenced;
    std::call_once(silenced, [] { err_set_logfp(nullptr); });
    static std::mutex setUp;
    const std::lock_guard lock(setUp);

    std::vector<QByteArray> args = {"-hmm", sphinxModelPath("en-us/en-us"), "-dict",
                                    sphinxModelPath("en-us/cmudict-en-us.dict")};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    cmd_ln_t *config = cmd_ln_parse_r(nullptr, ps_args(), int(argv.size()), argv.data(), TRUE);
    if (!config)
        return nullptr;
    SphinxDecoder decoder(ps_init(config));
    cmd_ln_free_r(config); // the decoder keeps its own reference
    return decoder;
}

} // namespace devbridge
