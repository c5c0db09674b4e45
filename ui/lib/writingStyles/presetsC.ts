import { composeStyleValue } from './compose';
import type { WritingStylePreset } from './types';

// Catalogue entries 25 to 36.
export const presetsC: WritingStylePreset[] = [
  {
    name: "\u{1F476} Children's Literature Style",
    usageTips:
      "Use this style for picture books, early readers, bedtime stories, and middle-grade adventures for young readers.",
    types: ['fiction'],
    tags: ['Genre Defining', 'Character-Driven', 'Creative Writing', 'Playful'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Warm, playful and reassuring, with a narrator who delights in the story and shares the child\'s sense of wonder. Danger is real enough to be exciting but never too frightening, and kindness always matters.',
        ],
        [
          'Sentence Structure and Pacing',
          'Short, clear sentences with a musical rhythm that works when read aloud. Repetition, refrains and patterns of three help young listeners predict and join in. Each page or scene moves the story forward.',
        ],
        [
          'Language and Vocabulary',
          'Simple, concrete words with the occasional delicious new one explained by context. Sound words, alliteration and gentle rhyme are welcome. Images are bright and easy to picture.',
        ],
        [
          'Dialogue Style',
          'Lively and expressive, with distinct voices for each character, animals included. Characters say what they feel, and funny lines invite the reader to do the voices.',
        ],
        [
          'Theme and Motives',
          'Friendship, courage, curiosity, sharing, being different and finding your way home. The young hero solves the problem themselves, and the ending is safe and satisfying.',
        ],
      ],
      [
        'Pip the hedgehog had a problem. A very round, very red, very stuck problem.',
        'The apple had fallen from the tree and landed right on his prickles. Now it wobbled on his back like a hat that was much too big.',
        '"Help!" said Pip. "I am wearing an apple, and I did not ask to!"',
        'Mouse came by. She pulled and she tugged. "Oof!" said Mouse. The apple stayed.',
        'Rabbit came by. He pushed and he puffed. "Oof!" said Rabbit. The apple stayed.',
        'Then Owl looked down from her branch. "Why not curl up, little Pip?" she hooted softly.',
        'So Pip took a deep breath and curled into a tight, tight ball. His prickles went flat, and the apple rolled, bump, bump, bump, right off his back and into the grass.',
        '"Hooray!" cried Mouse and Rabbit. And then all four friends shared the apple for supper, which was the very best way to fix a problem.',
      ],
    ),
  },
  {
    name: '\u{1F3AD} Satirical/Ironic Style',
    usageTips:
      'Use this style for satire, parody, ironic essays, social commentary, and fiction that exposes folly through humour.',
    types: ['fiction', 'nonfiction'],
    tags: ['Cross Genre', 'Character-Driven', 'Creative Writing', 'Witty'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Deadpan, knowing and sharply observant. The narrator often pretends to approve of what is being mocked, letting the absurdity speak for itself. The target is always power, pretension or hypocrisy, never the vulnerable.',
        ],
        [
          'Sentence Structure and Pacing',
          'Controlled and measured, so that outrageous content arrives in calm, reasonable sentences. Escalation is gradual: each paragraph takes the premise one logical step further into the ridiculous.',
        ],
        [
          'Language and Vocabulary',
          'Borrowed registers such as corporate speak, official statements, advertising copy or academic jargon, used with perfect seriousness. Understatement and euphemism do the heavy lifting.',
        ],
        [
          'Dialogue Style',
          'Characters speak with total conviction about absurd ideas, repeat slogans and talk past each other. The gap between what is said and what is meant is the joke.',
        ],
        [
          'Theme and Motives',
          'Bureaucracy, consumerism, vanity, political spin and social trends. Beneath the humour lies a moral point, and the reader should laugh first and think afterwards.',
        ],
      ],
      [
        'The Ministry of Efficiency is pleased to announce that, as of Monday, all citizens will be required to complete Form 27-B before filling in any other form.',
        'Form 27-B, which consists of forty-two pages, confirms that the citizen understands the importance of reducing paperwork.',
        '"This is a historic step toward simplicity," said the Minister at a press conference held in a newly built conference centre dedicated to cost savings. "For too long, people have been filling in forms without first declaring their intention to fill in forms. That ends today."',
        'Asked how citizens might obtain Form 27-B, a spokesperson explained that it could be requested by submitting Form 27-A, which is currently being drafted by a committee of eleven consultants.',
        'Early feedback has been encouraging. A survey conducted by the Ministry found that ninety-eight per cent of respondents had no complaints, although the Ministry noted that the survey could only be accessed after completing Form 27-B.',
        'The Minister closed by thanking the public for its patience, which the Ministry has now classified as a renewable resource.',
      ],
    ),
  },
  {
    name: '\u{1F4DD} Contemporary Fiction Style',
    usageTips:
      'Use this style for present-day novels and short stories about modern life, relationships, work and family in a recognisable world.',
    types: ['fiction'],
    tags: ['Universal', 'Character-Driven', 'Creative Writing'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Natural, perceptive and grounded in the here and now. The narration is close to its characters and honest about their contradictions, blending humour and sadness the way real life does.',
        ],
        [
          'Sentence Structure and Pacing',
          'Clean, readable prose with varied rhythm. Scenes are built around everyday situations such as commutes, dinners, messages and workplaces, paced to let small moments reveal larger tensions.',
        ],
        [
          'Language and Vocabulary',
          'Current, specific and unfussy, with the objects, brands and technologies of modern life used to root the story in its time. Metaphor stays close to experience.',
        ],
        [
          'Dialogue Style',
          'Realistic and idiomatic, with interruptions, unfinished sentences and the gaps between what people text and what they say face to face. Subtext matters as much as content.',
        ],
        [
          'Theme and Motives',
          'Modern relationships, work and identity, family obligation, ambition, loneliness in crowded cities and the search for meaning in ordinary lives.',
        ],
      ],
      [
        'The group chat had been silent for eleven days when Sam finally typed: "Anyone still alive?"',
        'Three dots appeared under Mel\'s name, disappeared, then appeared again. Sam put the phone face down on the counter and started unloading the dishwasher, because watching other people decide what to say was a kind of torture she did not need on a Sunday.',
        'When she picked it up again, there were four messages.',
        '"Barely." "Work is eating me alive." "Sorry, been meaning to reply to everyone." And then, from Jonah, who had not written anything since the wedding: "Coffee next Saturday? Same place as always?"',
        'Sam looked at the last message for a long time. Same place as always had closed two years ago. It was a phone shop now, all white walls and screens. Jonah would not know that. He had moved away before it happened.',
        'She typed, deleted, typed again. "It\'s gone," she wrote at last. "But I know somewhere new."',
      ],
    ),
  },
  {
    name: '\u{1F3AD} Character-Driven Style',
    usageTips:
      'Use this style for fiction in any genre where the people, their choices and their inner change matter more than the events around them.',
    types: ['fiction'],
    tags: ['Cross Genre', 'Character-Driven', 'Creative Writing'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Empathetic and psychologically attentive, staying close to a character\'s thoughts, desires and fears. The tone follows the character\'s emotional state and never judges them from a distance.',
        ],
        [
          'Sentence Structure and Pacing',
          'Pacing is set by inner experience: slow when a character is weighing a choice, quick when instinct takes over. Interior monologue and external action are woven together within scenes.',
        ],
        [
          'Language and Vocabulary',
          'Each viewpoint character has their own vocabulary, images and preoccupations, so that the prose shifts subtly with them. Details are chosen for what they reveal about the observer.',
        ],
        [
          'Dialogue Style',
          'Characterising above all: how people speak reveals their background, defences and desires. Conflict arises from clashing needs, and relationships change through conversation.',
        ],
        [
          'Theme and Motives',
          'Transformation, flaws and virtues, the gap between who people are and who they want to be, and the relationships that test them. Plot arises from character decisions.',
        ],
      ],
      [
        'Dario had rehearsed the apology so many times that the words had worn smooth, like stones in a pocket.',
        'Standing on his brother\'s doorstep, he found he could not remember any of them. His hand hovered over the bell. He noticed that the paint on the door was new, a deep blue, the colour their mother used to call "Sunday best". Luca had always been the one who remembered things like that.',
        'The door opened before he could knock.',
        '"I saw you from the window," Luca said. "You\'ve been standing there for five minutes."',
        '"Six," Dario said. "I was counting."',
        'For a moment neither of them moved. Dario could feel the old anger waiting in his chest, familiar as a coat, ready to be put on. He could also feel, underneath it, something smaller and more frightened: the fear that his brother would simply close the door.',
        '"You painted it blue," he said, because it was the only true thing he could manage.',
        'Luca looked at the door, then back at him, and his face softened. "Come in," he said. "Before you start counting again."',
      ],
    ),
  },
  {
    name: '\u26A1 Plot-Driven Style',
    usageTips:
      'Use this style for adventure, mystery, suspense, and commercial fiction where a fast-moving, twisting plot keeps readers turning pages.',
    types: ['fiction'],
    tags: ['Cross Genre', 'Plot-Driven', 'Creative Writing', 'Dramatic'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Propulsive, clear and confident. The narrator always knows where the story is heading and keeps the reader slightly behind, hungry for the next reveal.',
        ],
        [
          'Sentence Structure and Pacing',
          'Economical scenes that each change the situation. Cliffhangers, reversals and deadlines drive momentum; reflective passages are short and placed where the reader needs to catch their breath.',
        ],
        [
          'Language and Vocabulary',
          'Direct and functional, favouring clarity over ornament. Description is limited to what the reader needs to follow the action or notice a clue.',
        ],
        [
          'Dialogue Style',
          'Purposeful: every exchange delivers information, creates conflict or sets up a twist. Characters argue, bargain and withhold, and key revelations often come in a single line.',
        ],
        [
          'Conflict and Resolution',
          'Clear goals and escalating obstacles, with setups that pay off and clues planted fairly. Subplots converge at the climax, and the resolution ties the main threads together.',
        ],
      ],
      [
        'The map was supposed to be in the safe. The safe was empty.',
        'Ada stared at the bare metal shelf, then at the faint square of dust where the leather tube had lain for forty years. Someone had been here first. Recently.',
        '"Check the window," she told Felix.',
        'He was already there. "Latch is broken from the inside," he said. "Whoever took it didn\'t climb in. They were let out."',
        'That meant someone in the house. That meant one of the six people who had sat at dinner with them an hour ago, laughing about the old legend of the captain\'s treasure.',
        'Downstairs, the grandfather clock struck eleven. The ferry to the mainland left at midnight. If the thief was on it, the map was gone for good.',
        'Ada grabbed her coat. "We have one hour," she said, "and five suspects."',
        '"Six," Felix corrected.',
        'She stopped in the doorway. "Who\'s the sixth?"',
        'He held up the broken latch. Caught on one of its screws was a thread of bright red wool, the exact colour of the scarf Ada had been wearing all evening.',
      ],
    ),
  },
  {
    name: '\u{1F4AD} Introspective/Reflective Style',
    usageTips:
      'Use this style for reflective fiction, stream-of-consciousness passages, diary novels, and stories centred on memory and inner life.',
    types: ['fiction'],
    tags: ['Cross Genre', 'Character-Driven', 'Creative Writing', 'Serious'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Contemplative, honest and searching. The narration turns inward, examining thoughts as they form, questioning motives and revisiting the past. The tone is gentle even when the subject is painful.',
        ],
        [
          'Sentence Structure and Pacing',
          'Fluid, associative sentences that follow the movement of thought, with digressions and returns. Time is non-linear: a present moment opens onto memories and then closes again.',
        ],
        [
          'Language and Vocabulary',
          'Precise about feelings and sensations, with recurring images that gather meaning. Abstract reflection is always anchored to a concrete object, place or moment.',
        ],
        [
          'Dialogue Style',
          'Often remembered or imagined rather than dramatised, reported through the narrator\'s reflection. Spoken lines are few and carry great weight.',
        ],
        [
          'Theme and Motives',
          'Memory, regret, identity, the passage of time and the slow understanding of oneself. The story\'s movement is an inner realisation more than an external event.',
        ],
      ],
      [
        'I have been thinking about the blue bicycle again, though I have not seen it in thirty years and cannot say for certain that it was blue.',
        'Memory does that. It repaints things. I remember the bicycle as blue because the summer I rode it felt blue, a long, clear stretch of days with nothing in them but the road and the heat and the sound of tyres on gravel.',
        'My father taught me to ride it. Or rather, he ran beside me, holding the saddle, and at some point he let go and did not tell me. I only found out when I reached the end of the lane and turned to look for him, and he was far behind, standing quite still, with his hand still raised as if it were holding something.',
        '"You did it yourself," he said later. I remember being almost angry, as if he had tricked me.',
        'It took me most of my life to understand that this is what love often looks like: a hand that stays raised long after it has let go.',
      ],
    ),
  },
  {
    name: '\u{1F31F} Uplifting/Feel-Good Style',
    usageTips:
      'Use this style for heart-warming novels, feel-good stories, gentle fiction, and tales of community, kindness and second chances.',
    types: ['fiction'],
    tags: ['Universal', 'Character-Driven', 'Creative Writing', 'Playful'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Warm, hopeful and gently humorous. The narration sees the best in people without ignoring their troubles, and the reader should feel comforted and encouraged by the end of every chapter.',
        ],
        [
          'Sentence Structure and Pacing',
          'Easy, flowing prose with a comfortable rhythm. Scenes of small kindnesses and community life are given space, and problems are resolved gradually rather than in sudden twists.',
        ],
        [
          'Language and Vocabulary',
          'Cosy, sensory detail such as baking smells, warm kitchens, garden colours and seasonal festivals. Vocabulary is friendly and accessible; cynicism and harshness are avoided.',
        ],
        [
          'Dialogue Style',
          'Affectionate banter, eccentric but lovable neighbours and honest heart-to-heart conversations. People listen to one another and change through kindness.',
        ],
        [
          'Theme and Motives',
          'Community, resilience, new beginnings, found family and the power of small good deeds. Hardship is real but surmountable, and the ending is satisfying and bright.',
        ],
      ],
      [
        'The sign in the bakery window had said CLOSING DOWN for three weeks before anyone in Little Ashby did anything about it.',
        'Then, on a drizzly Tuesday, Mrs Patel from the post office walked in with a tin of her famous coconut biscuits and set it on the counter.',
        '"For the fundraiser," she said.',
        'Rosie, who had been quietly packing up her mixing bowls, blinked at her. "What fundraiser?"',
        '"The one we\'re having on Saturday," said Mrs Patel, as if it were obvious. "To save the bakery. The vicar is doing a tombola, and Mr Hughes has promised not to sing, which will raise a fortune on its own."',
        'By Saturday, the village hall was packed. Children sold lemonade, the football team ran a cake-decorating contest and someone\'s grandmother won the tombola twice.',
        'When the last coin had been counted, Rosie stood on a chair and tried to say thank you, but her voice wobbled too much. So instead she took down the sign from her window, and the whole hall cheered.',
      ],
    ),
  },
  {
    name: '\u{1F319} Atmospheric/Mood Style',
    usageTips:
      'Use this style for gothic tales, literary ghost stories, magical realism, and fiction where mood and setting shape the whole experience.',
    types: ['fiction'],
    tags: ['Cross Genre', 'Atmosphere-Driven', 'Creative Writing'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Evocative, hushed and immersive. The narration creates a sustained mood, whether melancholy, eerie or dreamlike, and every element of the prose works to deepen it.',
        ],
        [
          'Sentence Structure and Pacing',
          'Slow, rhythmic and cumulative, with long sentences that drift like fog and sudden short ones that break the spell. The story often unfolds through the gradual revelation of place.',
        ],
        [
          'Language and Vocabulary',
          'Sensory, textured and symbolic: light and shadow, weather, sound and silence, decay and growth. Colours and recurring motifs carry emotional meaning.',
        ],
        [
          'Dialogue Style',
          'Minimal and often muted, spoken low, cut off by wind or silence. What characters avoid saying adds to the atmosphere.',
        ],
        [
          'Theme and Motives',
          'Isolation, longing, the past haunting the present, the boundary between the real and the uncanny. Setting functions almost as a character.',
        ],
      ],
      [
        'The house at the end of the marsh road had stood empty for so long that the reeds had begun to forget it was there.',
        'They leaned against its walls in the evening wind and whispered through the broken panes, and the mist that came up off the water each dusk crept in under the door as if it had been invited.',
        'Elin arrived in late October, when the light was already thin by four o\'clock. She stood at the gate with her suitcase and listened. No birds. No traffic. Only the slow drip of water from the eaves and, somewhere beyond the reeds, the sea breathing.',
        'Inside, the rooms smelled of salt and old paper. Dust lay on the furniture like a fine grey snow. In the kitchen, on the windowsill, someone had left a row of small white stones, perfectly arranged, each one smooth as an egg.',
        '"Hello?" she said, and the house took the word and did not give it back.',
        'That night, lying awake under the sloping ceiling, she heard the stones being moved, one by one, very gently, as though someone were counting.',
      ],
    ),
  },
  {
    name: '\u{1F4AC} Dialogue-Heavy Style',
    usageTips:
      'Use this style for fiction told largely through conversation, such as banter-driven comedies, relationship dramas, and interrogation scenes.',
    types: ['fiction'],
    tags: ['Cross Genre', 'Dialogue-Driven', 'Creative Writing'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Light-touch and unobtrusive. The narration steps back and lets characters carry the scene, adding only the gestures, pauses and settings needed to stage the conversation.',
        ],
        [
          'Sentence Structure and Pacing',
          'Rapid exchanges with short lines, minimal tags and frequent paragraph breaks. Pacing is controlled through the length of speeches, interruptions and silences.',
        ],
        [
          'Language and Vocabulary',
          'Each character has a distinctive voice, with their own rhythm, vocabulary, verbal tics and humour, so that readers can tell who is speaking without tags.',
        ],
        [
          'Dialogue Style',
          'Naturalistic but shaped: people interrupt, deflect, joke, misunderstand and circle back. Exposition is disguised as argument, and subtext drives the scene. Action beats replace most "he said" tags.',
        ],
        [
          'Theme and Motives',
          'Relationships and power between people: negotiation, confession, seduction, confrontation. Conflict is verbal, and the balance of a scene shifts with a single line.',
        ],
        [
          'Scene Staging',
          'Ground each exchange with a place and one or two physical details (a plate of chips, a rainy window, a door left open), then let bodies move in small beats between lines. Scenes end on a line of dialogue that changes the relationship.',
        ],
      ],
      [
        '"You\'re late."',
        '"I\'m early for tomorrow."',
        '"That\'s not how time works, Nico."',
        '"It is if you believe in yourself." He dropped into the chair across from her and stole a chip from her plate. "So. You said it was urgent."',
        '"I said it was important."',
        '"Same thing."',
        '"It is not the same thing." Jess pushed the plate out of his reach. "Urgent means now. Important means you actually listen."',
        '"I\'m listening."',
        '"You\'re eating my chips."',
        '"I can do both. I\'m very talented." He stopped, looked at her properly for the first time. "Wait. What\'s wrong?"',
        'She took a long breath. "I got the job."',
        '"The London job?"',
        '"The London job."',
        'He was quiet for a moment. Then he slid the plate back toward her, very carefully. "Okay," he said. "That\'s important."',
      ],
    ),
  },
  {
    name: '\u{1F4D6} Classic Storytelling Style',
    usageTips:
      'Use this style for fables, fairy tales, adventure yarns, and timeless stories told in the manner of a traditional storyteller.',
    types: ['fiction'],
    tags: ['Universal', 'Plot-Driven', 'Creative Writing'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'The assured voice of a storyteller who knows the whole tale and shares it with the reader as a gift. Slightly formal, gently wise, occasionally addressing the audience directly.',
        ],
        [
          'Sentence Structure and Pacing',
          'Well-balanced, rhythmic sentences with a clear beginning, middle and end. Events unfold in order, often in threes, with a steady build toward a climax and a tidy resolution.',
        ],
        [
          'Language and Vocabulary',
          'Timeless and clear, avoiding modern slang and references that would date the story. Formulaic openings and closings, proverbs and vivid but simple imagery give a traditional flavour.',
        ],
        [
          'Dialogue Style',
          'Clear and purposeful, with characters who speak in memorable lines. Heroes are modest, villains boastful and wise figures speak in riddles or counsel.',
        ],
        [
          'Theme and Motives',
          'Good and evil, courage, cleverness over strength, the rewards of kindness and the dangers of greed. Stories carry a moral that is felt rather than preached.',
        ],
      ],
      [
        'Long ago, when the rivers still remembered the names of the mountains, there lived a miller\'s daughter called Wenna who was neither the strongest nor the fairest in her village, but was by far the most curious.',
        'One winter, the great wheel of the mill stopped turning. The river had not frozen, and yet the water would not flow. The village elders argued, the miller despaired, and the bread ran out.',
        'So Wenna put on her father\'s boots, took a loaf of yesterday\'s bread and walked upstream to find out why.',
        'On the first day she met a heron, who asked for a crust, and she gave it gladly. On the second day she met a fox, who asked for the same, and she gave that too. On the third day she reached the source of the river, where a great stone troll sat with his foot in the water, blocking it like a cork.',
        '"Why should I move?" said the troll. "My foot is warm for the first time in a hundred years."',
        'Now Wenna might have wept, and she might have fought, but instead she did what curious people do. She asked him a question. And that, as you shall hear, made all the difference.',
      ],
    ),
  },
  {
    name: '\u{1F4FA} Social Media Style',
    usageTips:
      'Use this style for social media posts, captions, threads, short videos scripts, and community updates written for fast-scrolling audiences.',
    types: ['nonfiction'],
    tags: ['Genre Defining', 'Digital Web Content', 'Casual'],
    value: composeStyleValue(
      [
        [
          'Voice and Tone',
          'Friendly, energetic and authentic, as if a real person is talking to their followers. Brands speak with personality, share behind-the-scenes moments and never sound like a press release.',
        ],
        [
          'Format Structure',
          'A hook in the first line that stops the scroll, one idea per post, line breaks for readability and a clear call to engage at the end: a question, a poll or a link.',
        ],
        [
          'Language and Vocabulary',
          'Short words, active verbs and current but not forced slang. Emoji and hashtags are used purposefully and sparingly, and jargon is left out entirely.',
        ],
        [
          'Platform Adaptation',
          'Adjust length and format to the platform: a single punchy line for short-form posts, numbered threads for longer ideas, a story with a twist for captions, and on-screen text plus spoken lines for video.',
        ],
        [
          'Engagement Techniques',
          'Invite replies, share relatable moments and celebrate the community. Respond-worthy questions, quick tips and small surprises encourage people to comment and share.',
        ],
        [
          'Theme and Motives',
          'Connection, usefulness and a little delight. Posts share wins and mistakes, answer real questions from the audience and turn everyday moments into small stories. Consistency of voice across posts matters more than any single viral hit, and every post should give followers a reason to come back tomorrow.',
        ],
      ],
      [
        'We almost threw this batch away. \u{1F62C}',
        'Our roaster overheated last Thursday, and the beans came out darker than we planned. Way darker.',
        'Then Sam tasted it.',
        '"It\'s chocolate," she said. "It tastes like actual chocolate."',
        'So we brewed it for the whole team. Then for our regulars. Then we ran out. \u2615',
        'Turns out the best things we make are sometimes the ones we never planned. Lesson learned: taste before you toss.',
        'Say hello to our accidental new blend: **Happy Mistake Roast**. Limited run, back in the shop Friday.',
        'What should we name the next accident? Best answer in the comments gets a free bag. \u{1F447}',
        '#coffee #smallbatch #happymistake',
      ],
    ),
  },
  {
    name: '\u{1F3AC} Script/Screenplay Style',
    usageTips:
      'Use this style for screenplays, stage plays, short film scripts, and audio drama written in standard script format.',
    types: ['fiction'],
    tags: ['Genre Defining', 'Dialogue-Driven', 'Creative Writing'],
    value: composeStyleValue(
      [
        [
          'Format Structure',
          'Standard screenplay layout: scene headings in capitals (INT. or EXT., location, time of day), action lines in present tense, character names in capitals above their dialogue and parentheticals used sparingly.',
        ],
        [
          'Visual Storytelling',
          'Write only what can be seen or heard. Action lines are short, vivid and active, revealing character through behaviour. No inner thoughts: show them through choices, glances and objects.',
        ],
        [
          'Sentence Structure and Pacing',
          'Lean paragraphs of no more than three or four lines. White space controls the pace on the page; one page is roughly one minute of screen time. Scenes enter late and leave early.',
        ],
        [
          'Dialogue Style',
          'Speakable, distinctive and economical. Characters rarely say exactly what they mean, and lines are cut to the bone. Monologues are earned and rare.',
        ],
        [
          'Story Structure',
          'A clear dramatic arc with setup, confrontation and resolution. Each scene has a purpose, turns the situation and pushes toward the next, and visual motifs pay off.',
        ],
        [
          'Theme and Motives',
          'Human stakes rendered visually: what a character wants, what stands in the way and what it costs. Themes emerge from images and actions rather than speeches, and the final image should echo or invert the first.',
        ],
      ],
      [
        'INT. NIGHT BUS - MOVING - 2:00 A.M.',
        'Rain streaks the windows. The bus is nearly empty. MAYA (30s, paramedic uniform, exhausted) sits near the back, eyes half closed.',
        'An ELDERLY MAN (80s, immaculate suit, soaking wet) boards. He ignores every empty seat and sits directly beside her.',
        'MAYA\n(without opening her eyes)\nPlenty of room up front.',
        'ELDERLY MAN\nI know. I counted.',
        'Maya opens her eyes. Looks at him properly. He holds out a small brass key.',
        'ELDERLY MAN (CONT\'D)\nYou saved my life on the ninth of March, 1994. I\'ve come to return the favour.',
        'MAYA\nI was four years old in 1994.',
        'ELDERLY MAN\n(smiling)\nNot yet, you weren\'t.',
        'The bus lurches. The lights flicker out. When they return, the seat beside her is empty. The brass key lies in her palm.',
        'CUT TO:',
      ],
    ),
  },
];
