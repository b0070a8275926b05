"""The Python tests' locales, as tests/harness/locales.sh makes them for the
shell's: a test runs in the locale it names, the machine's own where it has
it, else one made in the test's own folder. Nothing on the machine changes."""
import os
import subprocess


def locale_env(name, folder):
    """What a program's environment needs to run in the locale `name` (as
    fi_FI.UTF-8); None where the machine lacks it and cannot make it."""
    language, charset = name.split(".")
    # locale -a names a character set in lower case, without its dashes.
    known = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().split()
    if ("%s.%s" % (language, charset.replace("-", ""))).lower() in known:
        return {"LC_ALL": name}
    made = os.path.join(folder, "locales")
    os.makedirs(made, exist_ok=True)
    if not os.path.isdir(os.path.join(made, name)):
        if subprocess.run(["localedef", "-i", language, "-f", charset, os.path.join(made, name)],
                          capture_output=True).returncode != 0:
            return None
    return {"LC_ALL": name, "LOCPATH": made}
