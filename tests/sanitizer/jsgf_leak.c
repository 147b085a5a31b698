/* The leak that tests/sanitizer/lsan.supp suppresses for libsphinxbase, shown without any
 * code of ours: a decoder loads a grammar from a string and is freed again.
 *
 *   gcc -fsanitize=address -g -DMODEL="\"/usr/share/pocketsphinx/model\"" \
 *       $(pkg-config --cflags pocketsphinx sphinxbase) jsgf_leak.c \
 *       $(pkg-config --libs pocketsphinx sphinxbase) -o jsgf_leak && ./jsgf_leak
 *
 * LeakSanitizer reports 7,428 bytes in 57 allocations, all made inside libsphinxbase
 * (__ckd_calloc__, __ckd_malloc__ and the grammar lexer yylex). */
#include <pocketsphinx.h>
int main(void)
{
    static const char *grammar = "#JSGF V1.0;\ngrammar demo;\npublic <utterance> = check payouts | create [a] weekly report;\n";
    cmd_ln_t *config = cmd_ln_init(NULL, ps_args(), TRUE,
        "-hmm", MODEL "/en-us/en-us", "-dict", MODEL "/en-us/cmudict-en-us.dict", "-logfn", "/dev/null", NULL);
    ps_decoder_t *decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (!decoder || ps_set_jsgf_string(decoder, "demo", grammar) != 0)
        return 1;
    ps_free(decoder);
    return 0;
}
