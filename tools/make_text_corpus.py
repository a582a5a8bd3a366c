#!/usr/bin/env python3
"""Builds the sentence corpus the text-road guard test reads.

Nobody on the team wrote these sentences, so the rules meet ordinary text they
were never tuned on. Each language gets several kinds of prose, each from the
Debian packages named in KINDS (the record of where every kind came from is
written beside the corpus, in SOURCES.tsv):

  messages   the message catalogues under /usr/share/locale (the English
             original of a message for English, its translations otherwise)
  fortunes   the fortune collections (sayings, jokes, quotations)
  manual     the manual pages and their translations
  reference  the Debian reference manual and FAQ and their translations
  history    the project's history, told as a story, and its translations
  typing     the typing tutor's lessons: passages, sayings and drills

plus sentences written here: "spoken" ones made from templates (dates,
years, amounts, times, codes and names as a person says them, in words),
"mail" (e-mails and messages as people dictate them) and "aimed" (what a
person says that looks like what the rules remove or rewrite: emphasis,
interjections, fillers between commas, idioms that count, half-said
numbers, words shared between languages, product words that are ordinary
words, questions and statements without their mark).

Only whole sentences are kept: a capital first letter, one full stop,
question or exclamation mark at the end, three to eighteen words of letters
with at most commas, apostrophes and hyphens between them. Format strings,
menu labels, markup, key names and anything with digits or symbols are
skipped. Every sentence found is kept unless --per-kind or --spoken caps a
kind; the order is deterministic (a hash of each sentence orders them, and a
cap keeps the first), so running this again with the same packages writes the
same files. Each line of
a corpus file is "kind<TAB>sentence".

    apt-get install fortunes fortunes-min fortunes-es fortunes-br fortunes-mario manpages \
        manpages-fr manpages-es manpages-pt-br debian-reference-en debian-reference-fr \
        debian-reference-es debian-reference-pt debian-faq debian-faq-fr debian-faq-pt \
        debian-history gtypist
    tools/make_text_corpus.py [--out tests/text/corpus] [--per-kind N] [--spoken N] [--max-words N]
"""

import argparse
import gettext
import glob
import gzip
import hashlib
import html.parser
import os
import re
import subprocess
import unicodedata

LANGUAGES = ["en", "fr", "es", "pt"]
LOCALES = {"en": [], "fr": ["fr"], "es": ["es"], "pt": ["pt", "pt_BR"]}

# kind -> language -> the Debian packages whose files give it.
KINDS = {
    "fortunes": {"en": ["fortunes", "fortunes-min"], "es": ["fortunes-es"], "pt": ["fortunes-br", "fortunes-mario"]},
    "manual": {"en": ["manpages"], "fr": ["manpages-fr"], "es": ["manpages-es"], "pt": ["manpages-pt-br"]},
    "reference": {
        "en": ["debian-reference-en", "debian-faq"],
        "fr": ["debian-reference-fr", "debian-faq-fr"],
        "es": ["debian-reference-es"],
        "pt": ["debian-reference-pt", "debian-faq-pt"],
    },
    "history": {language: ["debian-history"] for language in ["en", "fr", "es", "pt"]},
    "typing": {language: ["gtypist"] for language in ["en", "es"]},
}
# A package shared by several languages keeps only its files of this one.
FILE_LANGUAGE = {
    "debian-faq": re.compile(r"\.en\.html$"),
    "debian-reference-en": re.compile(r"\.en\.html$"),
    "debian-reference-fr": re.compile(r"\.fr\.html$"),
    "debian-reference-es": re.compile(r"\.es\.html$"),
    "debian-reference-pt": re.compile(r"\.pt\.html$"),
    "manpages": re.compile(r"^/usr/share/man/man[1-8]/"),
}
# A package that holds several languages' files, per language.
FILES_OF_LANGUAGE = {
    ("debian-history", language): re.compile(r"/docs/[^/]*\." + language + r"\.html$") for language in LANGUAGES
}
FILES_OF_LANGUAGE.update({
    ("gtypist", "en"): re.compile(r"/gtypist/[qrstuv]\.typ$"),
    ("gtypist", "es"): re.compile(r"/gtypist/(?:esp|ktes)\.typ$"),
})

WORD_RE = re.compile(r"^[^\W\d_]+(?:['\u2019-][^\W\d_]+)*,?$")
# Words that show a message is a label, a code or an instruction to a
# program rather than prose, or a sentence about a standards document.
SKIP_WORDS = re.compile(r"\b(?:e\.g|i\.e|etc|url|uri|http|https|www|gtk|gnome|dbus|utf|xml|html|api|specifications?)\b", re.I)


# Function words that mark a language: a translated manual still has pages
# left in English, and a sentence of another language is no sample of this
# one.
OWN_WORDS = {
    "en": set("the of and to is are was this that with for it you not have be by from will which".split()),
    "fr": set("le les des du un une et est que qui pour dans sur avec pas ne au aux ce cette il elle nous vous".split()),
    "es": set("el los las del una y es que con su sus al lo más por para pero como está son muy hay".split()),
    "pt": set("o os do da dos das um uma e é que em na nas com não seu sua ao pelo pela para muito são foi".split()),
}
ENGLISH_ONLY = set("the of and to is are was this that with for it you not have be by from will which".split())


def reads_as(words, language):
    lowered = [w.strip(",").lower() for w in words]
    if not any(w in OWN_WORDS[language] for w in lowered):
        return False
    return language == "en" or not any(w in ENGLISH_ONLY for w in lowered)


# The longest sentence kept, in words; --max-words widens it for a check by
# hand of longer prose (the committed corpus keeps the default).
MAX_WORDS = 18


def is_sentence(text, language):
    if "\n" in text or "\t" in text or "  " in text:
        return False
    if text[-1:] not in ".?!" or text.endswith("..") or sum(text.count(m) for m in ".?!") != 1:
        return False
    body = text[:-1]
    if language == "es":
        body = body.lstrip("¡¿")
        if "¿" in body or "¡" in body:
            return False
    first = body[:1]
    if not first.isalpha() or not first.isupper():
        return False
    words = body.split(" ")
    if not 3 <= len(words) <= MAX_WORDS:
        return False
    if words[-1].endswith(","):
        return False
    if not all(WORD_RE.match(w) for w in words):
        return False
    if SKIP_WORDS.search(body):
        return False
    if not reads_as(words, language):
        return False
    # Several capitals in a row (an acronym, a key name) mark a label.
    if any(sum(1 for c in w if c.isupper()) > 1 for w in words):
        return False
    return True


# A text of several sentences gives each of them; a line break inside a
# paragraph is only its layout.
SENTENCE_END = re.compile(r"(?<=[.?!])\s+(?=[¡¿]?[^\W\d_])")


def split_sentences(text):
    if "%" in text or "\t" in text:
        return []
    flat = " ".join(unicodedata.normalize("NFC", text).split())
    return SENTENCE_END.split(flat)


def package_files(package, language):
    try:
        listed = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        raise SystemExit(f"package {package} is not installed (see the apt-get line at the top of this tool)")
    keep = FILES_OF_LANGUAGE.get((package, language)) or FILE_LANGUAGE.get(package)
    return sorted(p for p in listed.splitlines() if os.path.isfile(p) and (keep is None or keep.search(p)))


def read_text(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as handle:
        raw = handle.read()
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


def fortune_paragraphs(path):
    # The offensive collections are stored in rot13.
    if path.endswith((".dat", ".u8")) or "/games/fortunes/" not in path or os.path.islink(path) or "/off/" in path:
        return []
    return [entry for entry in re.split(r"^%\s*$", read_text(path), flags=re.M)]


ROFF_ESCAPES = [(r"\\f(?:\[[^\]]*\]|\(..|.)", ""), (r"\\\(aq", "'"), (r"\\\(em|\\\(en", " "), (r"\\-", "-"),
                (r"\\&", ""), (r"\\e", ""), (r"\\ ", " "), (r"\\\*\(.."," "), (r"\\\*.", " ")]


def man_paragraphs(path):
    if "/man/" not in path or not path.endswith(".gz"):
        return []
    paragraphs, current = [], []
    for line in read_text(path).splitlines():
        if line.startswith((".", "'")):
            if current:
                paragraphs.append(" ".join(current))
                current = []
            continue
        for pattern, replacement in ROFF_ESCAPES:
            line = re.sub(pattern, replacement, line)
        if "\\" in line:
            if current:
                paragraphs.append(" ".join(current))
                current = []
            continue
        current.append(line)
    if current:
        paragraphs.append(" ".join(current))
    return paragraphs


# Spans that hold a command, a file name or a package rather than words.
MARKUP_CLASSES = re.compile(r"command|literal|filename|systemitem|package|option|userinput|replaceable|envar")


class Paragraphs(html.parser.HTMLParser):
    """The text of each <p> of a page; a command or file name inside one drops it."""

    def __init__(self):
        super().__init__()
        self.out, self.current, self.depth, self.spoiled = [], [], 0, False

    def handle_starttag(self, tag, attrs):
        if tag == "p":
            self.depth, self.current, self.spoiled = 1, [], False
        elif self.depth and (tag in ("code", "tt", "pre", "kbd") or MARKUP_CLASSES.search(dict(attrs).get("class") or "")):
            self.spoiled = True

    def handle_endtag(self, tag):
        if tag == "p" and self.depth:
            if not self.spoiled:
                self.out.append("".join(self.current))
            self.depth = 0

    def handle_data(self, data):
        if self.depth:
            self.current.append(data)


def html_paragraphs(path):
    if not path.endswith(".html"):
        return []
    parser = Paragraphs()
    parser.feed(read_text(path))
    return parser.out


def catalogue_sentences(locale_root, language):
    """The sentences of the message catalogues: originals for English."""
    out = set()
    locales = LOCALES[language] or ["fr", "es", "pt", "pt_BR", "de", "it"]
    for locale in locales:
        for path in sorted(glob.glob(os.path.join(locale_root, locale, "LC_MESSAGES", "*.mo"))):
            try:
                with open(path, "rb") as handle:
                    catalog = gettext.GNUTranslations(handle)._catalog
            except Exception:
                continue
            for key, value in catalog.items():
                if not isinstance(key, str) or not key or "\x04" in key or "\x00" in key:
                    continue
                for sentence in split_sentences(key if language == "en" else value):
                    if is_sentence(sentence, language):
                        out.add(sentence)
    return out


def lesson_paragraphs(path):
    """The texts of a typing lesson: a text line ("T:", "D:", "S:") and the
    " :" lines that go on with it."""
    if not path.endswith(".typ"):
        return []
    paragraphs, current = [], []
    for line in read_text(path).splitlines():
        if line.startswith(" :") and current:
            current.append(line[2:])
            continue
        if current:
            paragraphs.append(" ".join(current))
            current = []
        if line[:2] in ("T:", "D:", "S:"):
            current.append(line[2:])
    if current:
        paragraphs.append(" ".join(current))
    return paragraphs


def package_sentences(packages, language):
    out = set()
    for package in packages:
        for path in package_files(package, language):
            paragraphs = fortune_paragraphs(path) + man_paragraphs(path) + html_paragraphs(path)
            for paragraph in paragraphs + lesson_paragraphs(path):
                for sentence in split_sentences(paragraph):
                    if is_sentence(sentence, language):
                        out.add(sentence)
    return out


# Sentences as a person dictates them, numbers and codes in words. Each
# template's slots take every combination of their fillers, so a few
# templates give a few hundred sentences.
SPOKEN = {
    "en": [
        "She was born in {year} and moved to {city} in {year2}.",
        "The invoice for {amount} dollars is due on {month} {day}.",
        "We meet at {hour} {ampm} on {weekday} in room {letter} {small}.",
        "My flight leaves at {hour} o'clock and lands {small} hours later.",
        "Call {name} back before {weekday}, the code is {digit} {digit2} {digit3} {digit}.",
        "It cost {amount} euros and {small} cents at the market.",
        "Back in {year} {name} bought {small} tickets for the show.",
        "Dear {name}, thank you for the {small} books you sent in {month}.",
        # Letters, dates, prices, names and instructions as people dictate them.
        "Hi {name}, I hope the move to {city} went well and the kids like the new school.",
        "Dear Sir or Madam, I am writing about the order I placed on {month} {day}.",
        "The meeting moved from {month} {day} to the following {weekday} at {hour} {ampm}.",
        "The jacket was {amount} dollars but I paid {price} with the discount.",
        "Can you lend me {small} dollars until {weekday}?",
        "Preheat the oven to {degrees} degrees and bake it for {small} minutes.",
        "Take {small} tablets a day with food and vitamin D {small} times a week.",
        "Turn left after {small} blocks, then take the second exit at the roundabout.",
        "Is the dentist still at {hour} {ampm} on {weekday}?",
        "Please forward this to {name} at the {city} office before {weekday}.",
        "At one point {small} people left, and we asked a thousand times for help.",
        "Which train should I take to get to {city} by {hour} {ampm}?",
        "She's kind, I mean she's a bit shy around people she doesn't know.",
        "Plan {letter} failed {small} days ago, so one day we will try something else.",
        "They march {small} miles before noon and rest for twenty minutes.",
        "Call {name}, I mean {name} will know where the {small} boxes went.",
        "He has twenty twenty vision and reads the {letter} {small} sign from far away.",
    ],
    "fr": [
        "Elle est née en {year} et habite à {city} depuis {small} ans.",
        "La facture de {amount} euros est à payer le {day} {month}.",
        "On se retrouve à {hour} heures {weekday} dans la salle {small}.",
        "Appelle {name} avant {weekday}, le code est {digit} {digit2} {digit3} {digit}.",
        "Il y a {small} semaines, {name} a acheté {small2} billets.",
        "Mon train part à {hour} heures et arrive {small} heures plus tard.",
        "Bonjour à tous, la réunion du {day} {month} est déplacée à {hour} heures.",
        "Cher {name}, merci pour les {small} livres que tu m'as envoyés de {city}.",
        "Le manteau coûtait {amount} euros mais je l'ai payé moins cher en solde.",
        "Faites cuire le gâteau {small} minutes à {degrees} degrés.",
        "Prenez {small} comprimés par jour et de la vitamine C le matin.",
        "Est-ce que {name} vient toujours {weekday} à {hour} heures?",
        "Il y a {small} semaines que {name} attend la réponse de la banque.",
        "Tournez à gauche après {small} feux puis prenez la deuxième sortie.",
    ],
    "es": [
        "Nació en {year} y vive en {city} desde hace {small} años.",
        "La factura de {amount} euros vence el {day} de {month}.",
        "Nos vemos a las {hour} el {weekday} en la sala {small}.",
        "Llama a {name} antes del {weekday}, el código es {digit} {digit2} {digit3} {digit}.",
        "Hace {small} semanas {name} compró {small2} entradas.",
        "Mi tren sale a las {hour} y llega {small} horas después.",
        "Hola a todos, la reunión del {day} de {month} pasa a las {hour}.",
        "Querida {name}, gracias por los {small} libros que me mandaste desde {city}.",
        "La chaqueta costaba {amount} euros pero la pagué más barata en rebajas.",
        "Hornea el pastel durante {small} minutos a {degrees} grados.",
        "Toma {small} pastillas al día y un poco de vitamina C por la mañana.",
        "Gira a la izquierda después de {small} semáforos y toma la segunda salida.",
        "Ten cuidado con el perro, {name} dice que muerde a {small} personas al año.",
    ],
    "pt": [
        "Ela nasceu em {year} e mora em {city} há {small} anos.",
        "A fatura de {amount} euros vence no dia {day} de {month}.",
        "Encontramos às {hour} horas na {weekday} na sala {small}.",
        "Ligue para {name} antes de {weekday}, o código é {digit} {digit2} {digit3} {digit}.",
        "Há {small} semanas {name} comprou {small2} bilhetes e um livro.",
        "O meu comboio sai às {hour} horas e chega {small} horas depois.",
        "Olá a todos, a reunião do dia {day} de {month} passa para as {hour} horas.",
        "Querida {name}, obrigado pelos {small} livros que me mandaste de {city}.",
        "O casaco custava {amount} euros mas paguei menos com o desconto.",
        "Asse o bolo durante {small} minutos a {degrees} graus.",
        "Tome {small} comprimidos por dia e um copo de água de manhã.",
        "Vire à esquerda depois de {small} semáforos e siga em frente.",
        "Ele comprou um livro e {small} cadernos para a filha em {month}.",
    ],
}
FILLERS = {
    "en": {
        "year": ["nineteen fifty two", "nineteen eighty four", "two thousand and three", "twenty twenty five"],
        "year2": ["nineteen ninety", "two thousand ten"],
        "amount": ["twenty five", "one hundred and forty", "three thousand", "nine hundred ninety nine"],
        "month": ["March", "June", "October"], "day": ["first", "twelfth", "twenty third"],
        "hour": ["seven", "ten thirty", "four fifteen"], "ampm": ["am", "pm"],
        "weekday": ["Monday", "Friday"], "letter": ["B", "C"], "small": ["two", "five", "eleven"],
        "digit": ["four", "nine"], "digit2": ["nine", "zero"], "digit3": ["nine", "one"],
        "name": ["Tom", "Maria Lopez", "Jack"], "city": ["Boston", "Lyon"],
        "price": ["nineteen ninety nine", "forty five fifty", "four forty nine"],
        "degrees": ["three hundred fifty", "one eighty", "two twenty"],
    },
    "fr": {
        "year": ["mille neuf cent cinquante deux", "deux mille trois", "mille neuf cent quatre-vingt-quatre"],
        "amount": ["vingt-cinq", "cent quarante", "trois mille", "neuf cent quatre-vingt-dix-neuf"],
        "month": ["mars", "juin", "octobre"], "day": ["premier", "douze", "vingt-trois"],
        "hour": ["sept", "dix", "quatre"], "weekday": ["lundi", "vendredi"],
        "small": ["deux", "cinq", "onze"], "small2": ["trois", "six"],
        "digit": ["quatre", "neuf"], "digit2": ["neuf", "zéro"], "digit3": ["neuf", "un"],
        "name": ["Marie", "Jean Dupont", "Luc"], "city": ["Lyon", "Nantes"],
        "degrees": ["cent quatre-vingts", "deux cents"],
    },
    "es": {
        "year": ["mil novecientos cincuenta y dos", "dos mil tres", "mil novecientos ochenta y cuatro"],
        "amount": ["veinticinco", "ciento cuarenta", "tres mil", "novecientos noventa y nueve"],
        "month": ["marzo", "junio", "octubre"], "day": ["primero", "doce", "veintitrés"],
        "hour": ["siete", "diez", "cuatro"], "weekday": ["lunes", "viernes"],
        "small": ["dos", "cinco", "once"], "small2": ["tres", "seis"],
        "digit": ["cuatro", "nueve"], "digit2": ["nueve", "cero"], "digit3": ["nueve", "uno"],
        "name": ["Carmen", "Pedro Ruiz", "Lucía"], "city": ["Sevilla", "Bilbao"],
        "degrees": ["ciento ochenta", "doscientos"],
    },
    "pt": {
        "year": ["mil novecentos e cinquenta e dois", "dois mil e três", "mil novecentos e oitenta e quatro"],
        "amount": ["vinte e cinco", "cento e quarenta", "três mil", "novecentos e noventa e nove"],
        "month": ["março", "junho", "outubro"], "day": ["primeiro", "doze", "vinte e três"],
        "hour": ["sete", "dez", "quatro"], "weekday": ["segunda", "sexta"],
        "small": ["duas", "cinco", "onze"], "small2": ["três", "seis"],
        "digit": ["quatro", "nove"], "digit2": ["nove", "zero"], "digit3": ["nove", "um"],
        "name": ["João", "Ana Sousa", "Rita"], "city": ["Lisboa", "Porto"],
        "degrees": ["cento e oitenta", "duzentos"],
    },
}


# E-mails and messages as people dictate them: greetings, replies, plans,
# thanks and closings.
MAIL = {
    "en": [
        "Hi Sarah, thanks for sending the photos so quickly.",
        "Dear Mr Patel, I am writing to confirm our meeting next week.",
        "Hey, are you still coming to the party on Saturday?",
        "Sorry I missed your call, I was driving home.",
        "Can you pick up some milk on your way back?",
        "The train is late again, start without me.",
        "Thanks a lot, that really made my day.",
        "Let me know if you need anything else from me.",
        "I have attached the report you asked for yesterday.",
        "Happy birthday, I hope you have a wonderful day!",
        "Good morning team, the office will be closed on Monday.",
        "Could you send me the address of the restaurant?",
        "No worries, we can talk about it tomorrow.",
        "I will be there in ten minutes, save me a seat.",
        "Best wishes to your family and see you soon.",
        "Did you get my message about the tickets?",
        "We landed safely and the hotel is lovely.",
        "Please call me back when you get this.",
    ],
    "fr": [
        "Bonjour Claire, merci pour les photos que tu m'as envoyées.",
        "Madame, je vous écris pour confirmer notre rendez-vous de jeudi.",
        "Salut, tu viens toujours à la fête samedi?",
        "Désolé de ne pas avoir répondu, j'étais en réunion.",
        "Peux-tu acheter du pain en rentrant ce soir?",
        "Le train a encore du retard, commencez sans moi.",
        "Merci beaucoup, ça me touche vraiment.",
        "Dis-moi si tu as besoin d'autre chose.",
        "Vous trouverez ci-joint le rapport demandé hier.",
        "Joyeux anniversaire, passe une excellente journée!",
        "Bonjour à tous, le bureau sera fermé lundi prochain.",
        "Pourriez-vous m'envoyer l'adresse du restaurant?",
        "Pas de souci, on en reparle demain.",
        "J'arrive dans dix minutes, garde-moi une place.",
        "Nous sommes bien arrivés et l'hôtel est magnifique.",
        "Rappelle-moi quand tu peux.",
    ],
    "es": [
        "Hola Marta, gracias por enviarme las fotos tan rápido.",
        "Estimado señor García, le escribo para confirmar nuestra cita del jueves.",
        "Oye, ¿sigues viniendo a la fiesta del sábado?",
        "Perdona que no contestara, estaba conduciendo.",
        "¿Puedes comprar leche cuando vuelvas a casa?",
        "El tren vuelve a llegar tarde, empezad sin mí.",
        "Muchas gracias, me has alegrado el día.",
        "Avísame si necesitas algo más.",
        "Te adjunto el informe que me pediste ayer.",
        "¡Feliz cumpleaños, que pases un día estupendo!",
        "Buenos días a todos, la oficina estará cerrada el lunes.",
        "¿Me puedes mandar la dirección del restaurante?",
        "No te preocupes, lo hablamos mañana.",
        "Llego en diez minutos, guárdame un sitio.",
        "Hemos llegado bien y el hotel es precioso.",
        "Llámame cuando puedas.",
    ],
    "pt": [
        "Olá Ana, obrigado por me mandares as fotografias tão depressa.",
        "Prezado senhor Costa, escrevo para confirmar a nossa reunião de quinta.",
        "Oi, você ainda vem à festa no sábado?",
        "Desculpa não ter atendido, estava a conduzir.",
        "Podes comprar leite quando voltares para casa?",
        "O comboio está outra vez atrasado, comecem sem mim.",
        "Muito obrigado, você fez o meu dia.",
        "Avisa se precisares de mais alguma coisa.",
        "Segue em anexo o relatório que pediu ontem.",
        "Feliz aniversário, tenha um dia maravilhoso!",
        "Bom dia a todos, o escritório vai estar fechado na segunda.",
        "Pode me mandar o endereço do restaurante?",
        "Não se preocupe, falamos sobre isso amanhã.",
        "Chego em dez minutos, guarda um lugar para mim.",
        "Chegamos bem e o hotel é lindo.",
        "Me liga quando puder.",
    ],
}

# What a person says that only looks like what the rules remove or rewrite,
# with what they do remove and rewrite beside it: emphasis and stutters,
# interjections and fillers, a filler between commas, the article "um",
# idioms and counting, whole numbers, words of another language, product
# words that are ordinary words, questions and statements.
AIMED = {
    "en": [
        "It is very, very, very cold outside.",
        "No, no, no, not that one.",
        "Ha ha ha, that is a good one.",
        "We said bye bye and went home.",
        "Run, run, run!",
        "I I think we should go.",
        "The the meeting starts at noon.",
        "Ah, but that is the point.",
        "Oh well, we tried.",
        "The UM team won the final.",
        "Tell Ah Lee that the car is ready.",
        "Leave five mm of space around it.",
        "The plan is, uh, simple.",
        "I was, um, wondering about the dates.",
        "May one day bring peace to all of us.",
        "It was a zero day attack.",
        "One way or another we will finish it.",
        "One, two, three, go!",
        "Five six seven eight, and turn.",
        "I have seen it seven or eight times.",
        "It opened in December two thousand eleven.",
        "It cost twenty dollars and fifty cents.",
        "My parakeet sings every morning.",
        "You can find us at brindlow.com.",
        "Can someone help me with this?",
        "Tom, is this your jacket?",
        "Isn't it lovely here?",
        "Do it by Friday, please.",
        "What's odd is that nobody noticed.",
        "Which was my point.",
        "It is better than that.",
        "Turn it on.",
        "What are you waiting for?",
        "We could try that as well.",
        "I think so.",
    ],
    "fr": [
        "C'est très, très, très bien.",
        "Non, non, non, pas celui-là.",
        "Je je pense qu'il viendra.",
        "Bah, tant pis pour lui.",
        "C'est bien, hein ?",
        "Le plan est, euh, simple.",
        "Ah, c'est donc toi.",
        "Le genre humain est curieux.",
        "Il est parti. Alors !",
        "Il a acheté sept ou huit livres.",
        "La vitamine B six est utile.",
        "Le NPM de la banque a baissé.",
        "Mon parakeet chante tous les matins.",
        "Viens-tu demain?",
        "Comment ça va?",
        "Reportez-vous au manuel pour plus de détails.",
        "Je viens car il le faut.",
        "Il y en a un.",
        "C'est comme ça.",
    ],
    "es": [
        "Está muy, muy, muy lejos.",
        "No, no, no, así no.",
        "Jaja ja ja, qué gracioso.",
        "El el perro ladra mucho.",
        "El plan es, eh, sencillo.",
        "Ten cuidado y ten paciencia.",
        "Sé fuerte y ten valor.",
        "¿Cómo estás?",
        "¿Dónde vives ahora?",
        "Puedes usar el menú para abrir el archivo.",
        "Hombre prevenido vale por dos.",
        "Creo que no.",
        "Deja dos mm de margen.",
        "Ah, ya entiendo.",
    ],
    "pt": [
        "Não, não, não, assim não.",
        "Muito, muito obrigado.",
        "Ah, é verdade.",
        "Ele abriu um arquivo do sistema.",
        "Abri um arquivo do sistema.",
        "Vi um filme do Almodóvar ontem.",
        "Te vejo amanhã, okay?",
        "Onde fica a estação?",
        "Qual é o seu nome?",
        "O que importa é competir.",
        "Eu eu acho que sim.",
        "Comprei um livro e dois cadernos.",
        "Acho que sim.",
    ],
}


def spoken_sentences(language):
    out = set()
    fillers = FILLERS[language]
    for template in SPOKEN[language]:
        slots = re.findall(r"\{(\w+)\}", template)
        combos = [{}]
        for slot in dict.fromkeys(slots):
            combos = [dict(c, **{slot: value}) for c in combos for value in fillers[slot]]
        for combo in combos:
            sentence = template.format(**combo)
            out.add(sentence[0].upper() + sentence[1:])
    return out


def order(sentence):
    return hashlib.sha256(sentence.encode("utf-8")).hexdigest()


def pick(sentences, count):
    ordered = sorted(sentences, key=order)
    return ordered[:count] if count else ordered


def main():
    global MAX_WORDS
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "tests", "text", "corpus"))
    # 0 keeps every sentence the packages give: the guard runs them all in
    # seconds, and a sample would leave which sentences it meets to luck.
    parser.add_argument("--per-kind", type=int, default=0)
    parser.add_argument("--spoken", type=int, default=0)
    parser.add_argument("--locale-root", default="/usr/share/locale")
    parser.add_argument("--max-words", type=int, default=18)
    args = parser.parse_args()
    MAX_WORDS = args.max_words

    os.makedirs(args.out, exist_ok=True)
    sources = [("kind", "language", "packages", "sentences available", "sentences kept")]
    for language in LANGUAGES:
        rows = []
        kinds = [("messages", catalogue_sentences(args.locale_root, language), "the installed message catalogues")]
        for kind, per_language in KINDS.items():
            if language in per_language:
                packages = per_language[language]
                kinds.append((kind, package_sentences(packages, language), " ".join(packages)))
        kinds.append(("spoken", spoken_sentences(language), "templates in this tool"))
        kinds.append(("mail", set(MAIL[language]), "sentences in this tool"))
        kinds.append(("aimed", set(AIMED[language]), "sentences in this tool"))
        for kind, sentences, packages in kinds:
            chosen = pick(sentences, args.spoken if kind == "spoken" else 0 if kind in ("mail", "aimed") else args.per_kind)
            rows += [(kind, s) for s in chosen]
            sources.append((kind, language, packages, str(len(sentences)), str(len(chosen))))
            print(f"{language} {kind}: {len(chosen)} of {len(sentences)} sentences")
        rows.sort(key=lambda row: order(row[1]))
        with open(os.path.join(args.out, language + ".txt"), "w", encoding="utf-8") as handle:
            for kind, sentence in rows:
                handle.write(f"{kind}\t{sentence}\n")
    with open(os.path.join(args.out, "SOURCES.tsv"), "w", encoding="utf-8") as handle:
        for row in sources:
            handle.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
