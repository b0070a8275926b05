"""The product's facts, as the build read them from the product's own tables
(tests/facts/product_facts.cpp): the shown name, the exit status of every
end, the highlight's colour in each form. ctest gives every test their
folder as QUIZ_FACTS; by hand: QUIZ_FACTS=BUILD/tests/facts.
"""
import functools
import json
import os


@functools.cache
def facts():
    folder = os.environ.get("QUIZ_FACTS")
    if not folder:
        raise SystemExit("QUIZ_FACTS is not set: run the test through ctest, or set it to BUILD/tests/facts")
    with open(os.path.join(folder, "product.json"), encoding="utf-8") as f:
        return json.load(f)


def fact(name):
    return facts()[name]


def exit_status(cause, signal_number=0):
    """The status the program gives for an end, as "exit N": a cause as
    product_facts names it, or a signal's number."""
    if cause == "signal":
        return "exit %d" % (fact("exit_signal") + signal_number)
    return "exit %d" % fact("exit_" + cause)
